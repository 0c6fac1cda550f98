/*
 * Fills a two-level tree from a constant table and turns the drag of an entry into mime data. The
 * constructor stores each entry's kind number in its item; when a drag starts, the selected item
 * goes through mimeDataFor, which reads the number back and packs it for the drop target. Category
 * rows yield no mime data, so they cannot be dragged.
 */
#include "atkui/AudioToolkitNodeTreeWidget.h"

#include "platform/ByteWriter.h"
#include "widgets/ShellGlobals.h"

#include <QDrag>
#include <QByteArray>
#include <QIcon>
#include <QMimeData>

#include <initializer_list>

namespace {

struct PaletteEntry
{
    // Shown untranslated, unlike the category names.
    const char* text;
    int kind;
};

struct PaletteCategory
{
    const char* name;
    // The list only refers to its entries; they live as long as kCategories because the table is
    // initialised in place.
    std::initializer_list<PaletteEntry> entries;
};

// The drag carries the kind and not the row's position, so entries may be moved or regrouped, but
// a changed number changes what a drop delivers. Each number from 1 to 58 occurs once.
// QT_TRANSLATE_NOOP only marks a name for translation; tr() in the constructor looks it up, so the
// context given here must stay the class name.
const PaletteCategory kCategories[] = {
    {QT_TRANSLATE_NOOP("AudioToolkitNodeTreeWidget", "Input/Ouput"), {{"Src(16)", 1}, {"Dst(16)", 2}}},
    {QT_TRANSLATE_NOOP("AudioToolkitNodeTreeWidget", "Helper"),
     {{"Clip(32,16)", 10},
      {"Ext(16,32)", 11},
      {"Add(16,16;2)", 30},
      {"Add(16,16;3)", 31},
      {"Add(32,32;2)", 6},
      {"Add(32,32;3)", 7},
      {"Split(16;2)", 13},
      {"Split(32;2)", 14},
      {"Split(16;3)", 26},
      {"Split(32;3)", 27}}},
    {QT_TRANSLATE_NOOP("AudioToolkitNodeTreeWidget", "Basic"),
     {{"EQ(16,32)", 3},
      {"EQ(32,32)", 4},
      {"DynamicEQ(16,32,32)", 19},
      {"DynamicEQPro(16,32,32)", 58},
      {"DRC(32,32)", 5},
      {"CrossOver(32,32;2)", 8},
      {"CrossOver(32,32;3)", 9},
      {"Reverb(16,16)", 12},
      {"Delayp(16,16)", 15},
      {"PlateReverb(16,16)", 16},
      {"FilterReverb(16,16)", 17},
      {"Echo(16,16)", 18},
      {"FrequencyShift(16,16)", 20},
      {"HowlingSuppress(16,16)", 21},
      {"PSound360TD(16,16)", 22},
      {"NoiseGate(16,16)", 23},
      {"Gain(16,16)", 24},
      {"Gain(32,32)", 25},
      {"SplitGain(16,16)", 46},
      {"SplitGain(32,32)", 47},
      {"VoiceChanger(16,16)", 28},
      {"AutoTune(16,16)", 29},
      {"VirtualBass(16,16)", 32},
      {"VirtualBassClassic(16,16)", 33},
      {"LowPass(16,16)", 34},
      {"HighPass(16,16)", 35},
      {"SurroundEffect(16,16)", 45},
      {"ChannelSwap(16,16)", 48},
      {"ChannelSwap(32,32)", 49},
      {"D4(16,16)", 50},
      {"D4_XV3(16,16)", 55},
      {"M1_L1(16,16)", 51},
      {"M1_L1_2(16,16)", 57},
      {"SteroMix(16,16)", 52},
      {"SteroMix(32,32)", 53},
      {"Point360Tf(16,16)", 54},
      {"HarmonicExciter(16,16)", 56}}},
    {QT_TRANSLATE_NOOP("AudioToolkitNodeTreeWidget", "Mixer"),
     {{"Mixer(16,16;2)", 36},
      {"Mixer(16,16;3)", 37},
      {"Mixer(16,32;2)", 38},
      {"Mixer(16,32;3)", 39},
      {"Mixer(32,16;2)", 40},
      {"Mixer(32,16;3)", 41},
      {"Mixer(32,32;2)", 42},
      {"Mixer(32,32;3)", 43}}},
    {QT_TRANSLATE_NOOP("AudioToolkitNodeTreeWidget", "Other"), {{"TunningEQ(16,16;3)", 44}}},
};

} // namespace

AudioToolkitNodeTreeWidget::AudioToolkitNodeTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    // Has to run before the loop, in which createPaletteEntry loads the icon from the resources.
    initShellResources(); // the entries' icon
    setHeaderLabel(tr("Modules"));
    setColumnCount(1);
    for (const PaletteCategory& category : kCategories) {
        auto* top = new QTreeWidgetItem(QStringList(tr(category.name)));
        for (const PaletteEntry& entry : category.entries)
            top->addChild(createPaletteEntry(QString::fromLatin1(entry.text), entry.kind));
        addTopLevelItem(top);
    }
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The item has no parent yet: the caller owns it until it is added to a tree or another item.
QTreeWidgetItem* AudioToolkitNodeTreeWidget::createPaletteEntry(const QString& text, int kind)
{
    auto* item = new QTreeWidgetItem(QStringList(text));
    item->setIcon(0, QIcon(QStringLiteral(":/pic/pingtu.png")));
    item->setData(0, Qt::UserRole, kind);
    item->setToolTip(0, text);
    return item;
}

QMimeData* AudioToolkitNodeTreeWidget::mimeDataFor(const QTreeWidgetItem* item)
{
    // Having children is what marks a category here.
    if (!item || item->childCount() > 0)
        return nullptr;
    bool ok = false;
    const int kind = item->data(0, Qt::UserRole).toInt(&ok);
    // An item without a stored kind fails the conversion, so an empty category ends here too.
    if (!ok)
        return nullptr;
    QByteArray payload;
    // Kind 58, for example, becomes the four bytes 3A 00 00 00.
    ByteWriter(&payload).i32(kind);
    auto* mime = new QMimeData;
    mime->setText(item->text(0));
    mime->setData(QString::fromLatin1(kMimeType), payload);
    return mime;
}

void AudioToolkitNodeTreeWidget::startDrag(Qt::DropActions supportedActions)
{
    // Single selection leaves at most one item in this list.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QMimeData* mime = mimeDataFor(selected.first());
    if (!mime)
        return;
    // The drag takes ownership of the mime data, and Qt deletes the drag object itself once it is
    // over.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(supportedActions);
}
