/*
 * Turns the field definitions of the editors into parameter tables for one help document.
 * helpParameterTables goes through the EQ configuration modules and then the audio-toolkit item
 * kinds, keeping those that link to the document. Each field becomes a row of plain texts through
 * moduleRow or nodeRow, and addTable merges editors with equal rows. helpParameterMarkdown writes
 * the collected tables as one section.
 */
#include "app/HelpParameterTables.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeEditor.h"
#include "atk/AtkNodeKinds.h"
#include "atk/AtkParamNodeKinds.h"
#include "atk/params/AtkTableParam.h"
#include "atkui/AtkItemKind.h"
#include "atkui/AtkNodeFactory.h"
#include "effects/EffectModuleDef.h"
#include "effects/EqChannelModules.h"
#include "values/ModeContext.h"

#include <QStringList>

#include <memory>
#include <type_traits>

namespace {

// Fixed notation without an exponent: 0.5 with one decimal gives "0.5", 48000 with none gives
// "48000".
QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString onOff(double value)
{
    return value != 0 ? QStringLiteral("on") : QStringLiteral("off");
}

// Lists the item texts in table order and takes as default the text whose code equals the default
// value cut to an integer. Items Low = 0 and High = 1 with default 1 give the range "Low, High"
// and the default "High". Without a matching code the default stays empty.
template <class Items>
void describeItems(const Items& items, double defaultValue, HelpParameter* out)
{
    QStringList texts;
    for (const auto& [text, code] : items) {
        texts << QString::fromLatin1(text);
        if (code == int(defaultValue))
            out->defaultValue = QString::fromLatin1(text);
    }
    out->range = texts.join(QStringLiteral(", "));
}

HelpParameter moduleRow(const EffectRowDef& row)
{
    HelpParameter p;
    p.label = QString::fromLatin1(row.caption).trimmed();
    p.unit = QString::fromLatin1(row.unit);
    switch (row.kind) {
    case EffectRowDef::Check:
        p.range = QStringLiteral("off, on");
        p.defaultValue = onOff(row.defaultValue);
        break;
    case EffectRowDef::Combo:
        describeItems(row.items, row.defaultValue, &p);
        break;
    case EffectRowDef::Int:
    case EffectRowDef::Double:
        p.range = number(row.minimum, row.decimals) + QStringLiteral(" to ") + number(row.maximum, row.decimals);
        p.defaultValue = number(row.defaultValue, row.decimals);
        break;
    }
    return p;
}

// Fills p from a node's field and returns whether the editor shows it; on false the caller drops
// the row.
bool nodeRow(const atk::FieldSpec& f, HelpParameter* p)
{
    using atk::RowKind;
    p->label = QString::fromLatin1(f.label).trimmed();
    // A negative argument means there is none. QString::arg fills the lowest-numbered marker left,
    // so arg1 goes in before arg2: "Band %1" with arg1 = 3 becomes "Band 3".
    if (f.arg1 >= 0)
        p->label = p->label.arg(f.arg1);
    if (f.arg2 >= 0)
        p->label = p->label.arg(f.arg2);
    p->unit = QString::fromLatin1(f.unit);
    switch (f.row) {
    case RowKind::None:
        return false; // not shown in the editor
    case RowKind::BypassCheck:
    case RowKind::Check:
        p->range = QStringLiteral("off, on");
        p->defaultValue = onOff(f.defaultValue);
        return true;
    case RowKind::Combo: {
        // Copied into pairs because describeItems unpacks each element into a text and a code,
        // while the field keeps its items with a separate count.
        std::vector<std::pair<const char*, int>> items;
        for (int i = 0; i < f.itemCount; ++i)
            items.emplace_back(f.items[i].text, f.items[i].code);
        describeItems(items, f.defaultValue, p);
        return true;
    }
    case RowKind::Int:
    case RowKind::Double:
        p->range = number(f.min, f.decimals) + QStringLiteral(" to ") + number(f.max, f.decimals);
        p->defaultValue = number(f.defaultValue, f.decimals);
        return true;
    }
    return false;
}

// The order of the rows counts too: the same parameters in another order make a table of their
// own.
bool sameRows(const std::vector<HelpParameter>& a, const std::vector<HelpParameter>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].label != b[i].label || a[i].range != b[i].range || a[i].unit != b[i].unit
            || a[i].defaultValue != b[i].defaultValue)
            return false;
    }
    return true;
}

// Editors with the same rows share one table whose title names them all.
void addTable(std::vector<HelpParameterTable>& tables, const QString& title, std::vector<HelpParameter> rows)
{
    // An editor without any visible field gets no table, so its title is not listed either.
    if (rows.empty())
        return;
    for (HelpParameterTable& t : tables) {
        if (sameRows(t.rows, rows)) {
            t.title += QStringLiteral(", ") + title;
            return;
        }
    }
    tables.push_back({title, std::move(rows)});
}

// The field table behind a node's editor; null for a kind without one. The node classes
// are listed here because a node does not hand out its set through the base class.
template <class NodeT>
atk::AtkTableParam* tableParamAs(atk::AtkNode* node)
{
    // Null when the node is of another class. The decltype below only names the type of the set
    // and does not call parameterSet(), so a null pointer does no harm there.
    auto* typed = dynamic_cast<NodeT*>(node);
    using Param = std::remove_pointer_t<decltype(typed->parameterSet())>;
    // Decided at compile time: for a class whose set is not an AtkTableParam the call is left out,
    // and the result is null for each node.
    if constexpr (std::is_base_of_v<atk::AtkTableParam, Param>)
        return typed ? typed->parameterSet() : nullptr;
    else
        return nullptr;
}

template <class... NodeTs>
atk::AtkTableParam* tableParamOfAny(atk::AtkNode* node)
{
    // The fold tries the classes from left to right and keeps the first table found; once found is
    // set, the remaining casts are skipped.
    atk::AtkTableParam* found = nullptr;
    ((found = found ? found : tableParamAs<NodeTs>(node)), ...);
    return found;
}

// A node class that is not in this list yields null, and helpParameterTables then names the item
// kind in problems. A new node class with a field table has to be added here.
atk::AtkTableParam* tableParamOf(atk::AtkNode* node)
{
    using namespace atk;
    return tableParamOfAny<AtkReverbNode, AtkDelaypNode, AtkPlateReverbNode, AtkFilterReverbNode, AtkEchoNode,
                           AtkNotchHowlingNode, AtkPointSound360TDNode, AtkNoiseGateNode, AtkVoiceChangerNode,
                           AtkAutoTuneNode, AtkVirtualBassNode, AtkVirtualBassClassicNode, AtkSurroundEffectNode,
                           AtkPoint360TfNode, AtkHarmonicExciterNode, AtkHowlingPitchShiftNode, AtkAdcPgaNode,
                           AtkAdcPga2Node, AtkLowHighPassNode, AtkChannelSwapNode, AtkGainNode, AtkTunningEQNode,
                           AtkSplitGainNode, AtkSteroMixNode, AtkCrossOverNode, AtkMixerNode, AtkDacPgaNode,
                           AtkDynamicEQNode, AtkDynamicEQProNode, AtkDRCNode, AtkEQNode>(node);
}

// A bare bar would end the Markdown table cell early, so "a|b" is written as "a\|b".
QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

} // namespace

std::vector<HelpParameterTable> helpParameterTables(const QString& document, QStringList* problems)
{
    std::vector<HelpParameterTable> tables;
    for (const EffectModuleDef& module : eqChannelModules()) {
        if (document != QLatin1String(module.helpDoc))
            continue;
        std::vector<HelpParameter> rows;
        for (const EffectRowDef& row : module.rows)
            rows.push_back(moduleRow(row));
        // Only the digits are put in upper case, not the prefix: a groupId of 26 is shown as 0x1A.
        addTable(tables,
                 QStringLiteral("%1 (EQ configuration module 0x%2)")
                     .arg(QString::fromLatin1(module.title), QString::number(module.groupId, 16).toUpper()),
                 std::move(rows));
    }

    // Each palette kind is made as the canvas makes it, in a graph of its own.
    auto mode = std::make_shared<ModeContext>(0, QStringLiteral("help"));
    auto graph = std::make_shared<atk::AtkNodeContext>(mode, nullptr);
    for (int kind = atkui::kFirstItemKind; kind <= atkui::kLastItemKind; ++kind) {
        const atkui::AtkNodeFactoryRow* factory = atkui::nodeFactoryRow(kind);
        const atkui::AtkItemKindSpec* item = atkui::itemKindSpec(kind);
        // Numbers in the range that lack a factory row, a make function or an item row are passed
        // over.
        if (!factory || !factory->make || !item)
            continue;
        // A kind with segments is made with its default count, so the table shows the fields of a
        // freshly placed node.
        const int segments = factory->segments ? factory->segments->defaultCount : 0;
        std::shared_ptr<atk::AtkNode> node = factory->make(*graph, segments, false);
        auto* kindNode = dynamic_cast<atk::AtkKindNode*>(node.get());
        if (!kindNode)
            continue;
        const char* help = atk::helpDocumentOf(node.get(), kindNode->kindRow().kind);
        if (!help || document != QLatin1String(help))
            continue;
        const atk::AtkTableParam* param = tableParamOf(node.get());
        if (!param) {
            if (problems)
                *problems << QStringLiteral("item kind %1 links to %2 but has no field table").arg(kind).arg(document);
            continue;
        }
        std::vector<HelpParameter> rows;
        for (const atk::FieldSpec& f : param->fields()) {
            HelpParameter p;
            if (nodeRow(f, &p))
                rows.push_back(p);
        }
        // Line breaks and runs of blanks become single blanks, which also keeps the heading on one
        // line.
        const QString caption = QString::fromLatin1(item->caption).simplified(); // as on the canvas
        addTable(tables, QStringLiteral("%1 (audio-toolkit node)").arg(caption), std::move(rows));
    }
    return tables;
}

QString helpParameterMarkdown(const QString& document, QStringList* problems)
{
    const std::vector<HelpParameterTable> tables = helpParameterTables(document, problems);
    // An empty string without the heading, so a document without parameters gets no bare section.
    if (tables.empty())
        return QString();
    QString md = QStringLiteral("\n\n## Parameters\n\nAs the editor shows them: range, unit and the value a new "
                                "module or node starts with.\n");
    for (const HelpParameterTable& t : tables) {
        md += QStringLiteral("\n### %1\n\n| Parameter | Range | Unit | Default |\n|---|---|---|---|\n").arg(t.title);
        // The four texts are filled in by one arg call, so a percent marker inside a cell's text
        // is not taken for the next column.
        for (const HelpParameter& p : t.rows)
            md += QStringLiteral("| %1 | %2 | %3 | %4 |\n").arg(cell(p.label), cell(p.range), cell(p.unit),
                                                              cell(p.defaultValue));
    }
    return md;
}
