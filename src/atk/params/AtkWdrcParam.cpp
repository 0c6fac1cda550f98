/*
 * Holds the compressor's parameters: the values behind the editor rows, four curves and the codec
 * that turns them into one block and back. The device version picks a rule row that decides the
 * form of the rms time, the default type and the types on offer. The constructor stacks the curve
 * views and installs serialize() and parse() as the group's codec. buildViews() runs the row
 * builders, and until the combo boxes exist the type restrictions do nothing. The type code ties
 * these together: it selects the stack page, the curve that is written and the offset of its
 * points.
 */
#include "atk/params/AtkWdrcParam.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atk/params/AtkBlockCodec.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "model/GlobalModel.h"
#include "platform/UiScale.h"
#include "values/ComboBoxView.h"
#include "values/PointsVectorValue.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "widgets/ComboItems.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace atk {

using block::intAt;
using block::readerOf;
using block::realAt;

namespace {

struct VersionRow
{
    EQVer version;
    WdrcVersionRules rules;
};

// Combo items are disabled by their text, so these strings must match the texts in the type list
// below.
const QStringList kHighTypes{"WDRC24", "DRC24"};

// The fallback in wdrcVersionRules() picks rows 0 and 2 by index, so a row inserted before them
// would silently change the rules of unlisted versions.
const std::array<VersionRow, 4>& versionRows()
{
    static const std::array<VersionRow, 4> rows{{
        {{0, 0, 0, 0}, {1, false, false, kHighTypes, {}}},
        {{1, 0, 0, 1}, {3, false, true, kHighTypes, {"WDRC", "DRC"}}},
        {{1, 0, 0, 2}, {1, true, false, {"WDRC", "WDRC24", "DRC24"}, {}}},
        {{1, 0, 0, 3}, {3, true, true, {"WDRC", "WDRC24", "DRC24"}, {"WDRC24", "WDRC", "DRC"}}},
    }};
    return rows;
}

// The code is also the index of the view, the stack page and the view shape. Bit 0 marks the types
// whose stored points are shifted and bit 1 the 24 types: DRC24 is 3, so it is shifted and shares
// a family with WDRC24, which is 2.
constexpr ComboItem kTypes[] = {{"WDRC", 0}, {"DRC", 1}, {"WDRC24", 2}, {"DRC24", 3}};
constexpr ComboItem kDetect[] = {{"PEAK", 0}, {"RMS", 1}};
constexpr ComboItem kPrecision[] = {{"Precision+", 0}, {"Precision", 1}};

// Per type: axis ranges, ticks.
struct ViewShape
{
    int min, max, ticks;
};
// Both axes of a view take the same range. The tick counts include both ends and give steps of 10:
// -90 to 20 spans 110, which is 11 steps and 12 ticks.
constexpr ViewShape kViewShapes[AtkNodeWDRCParam::kTypes] = {{0, 140, 15}, {-90, 20, 12}, {0, 160, 17}, {-140, 20, 17}};

// The order must match enum Field, because the values are looked up by those numbers. The block
// layout does not follow this order; serialize() and parse() fix the offsets themselves.
std::vector<FieldSpec> wdrcFields(const WdrcVersionRules& rules)
{
    return {
        bypassField(),
        comboField("DRC Type", rules.defaultType, kTypes, 1),
        intField("attack time", 100, 1, 30000, "ms", 2),
        intField("release time", 200, 1, 1500, "ms", 2),
        rules.floatRmsTime ? realField("rms_time", 25.0, 0.02, 25.0, 0.02, 2, "ms")
                           : realField("rms_time", 25.0, 1.0, 25.0, 1.0, 0, "ms"),
        realField("input gain", 0.0, -50.0, 15.0, 0.1, 1, "dB"),
        realField("output gain", 0.0, -50.0, 15.0, 0.1, 1, "dB"),
        comboField("detect mode", 0, kDetect, 1),
        comboField("", 1, kPrecision, 1),
    };
}

// Null stands for a missing value, a value without a view yet, or a view that is no combo box.
// Callers take null as "nothing to restrict".
QComboBox* comboOf(Value* value)
{
    auto* view = value ? dynamic_cast<ComboBoxView*>(value->view()) : nullptr;
    return view ? view->comboBox() : nullptr;
}

} // namespace

WdrcVersionRules wdrcVersionRules(const EQVer& version)
{
    for (const VersionRow& row : versionRows())
        if (row.version == version)
            return row.rules;
    return versionRows()[version < EQVer{1, 0, 0, 2} ? 0 : 2].rules;
}

// Applied to x and y alike: serialize() adds it and parse() subtracts it. A DRC point shown at
// (-20, -10) is stored as (70.3, 80.3). WDRC and WDRC24 points are stored as shown.
double AtkNodeWDRCParam::typeOffset(int type)
{
    switch (type & 3) {
    case 1: return 90.3;
    case 3: return 138.47;
    default: return 0.0;
    }
}

AtkNodeWDRCParam::AtkNodeWDRCParam(AtkNodeContext* context, AtkNode* node, const DrcCurveRange&)
    : AtkNodeWDRCParam(context, node, channelVersionOf(context ? context->controller() : nullptr), 0)
{
}

// The rows and the codec rules are derived from the same version, so the limits of the rms time
// fit the form in which it is stored.
AtkNodeWDRCParam::AtkNodeWDRCParam(AtkNodeContext* context, AtkNode* node, const EQVer& version, int)
    : AtkTableParam(context, node, 3, wdrcFields(wdrcVersionRules(version))), m_version(version),
      m_rules(wdrcVersionRules(version))
{
    ValueGroup* group = valueGroup();
    if (!group)
        return;
    // The call is qualified because this class's own override returns m_splitter, which is still
    // null here.
    QWidget* rows = AtkTableParam::editorWidget();
    m_splitter = new QSplitter(Qt::Horizontal);
    m_stack = new QStackedWidget;
    for (int t = 0; t < kTypes; ++t) {
        const ViewShape& s = kViewShapes[t];
        auto* view = new ui::WdrcConfigView(s.min, s.max, s.min, s.max, kViewPoints, s.ticks);
        m_views[size_t(t)] = view;
        m_stack->addWidget(view);
        PointsVectorValue* points = createPointsVectorValue(registry(), view);
        m_points[size_t(t)] = points;
        group->addValue(points, 0);
        // A change to the curve drops the hidden sixth point, since it belonged to the curve as it
        // was read. This callback is added before the one that notifies the group.
        view->changeCallbacks.push_back([this, node] {
            m_sixthPoint.reset();
            if (node)
                node->applyParams();
        });
        view->changeCallbacks.push_back([group, points] { group->onValueChanged(points); });
        view->editFinishedCallbacks.push_back([points] { points->notifyEdited(); });
    }
    auto* box = new QGroupBox;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(rows);
    m_splitter->addWidget(m_stack);
    m_splitter->addWidget(box);
    const double scale = uiScaleFactor();
    m_splitter->setSizes({int(500 * scale), int(200 * scale)});
    m_stack->setCurrentIndex(intAt(this, DrcType)->value() & 3);
    intAt(this, DrcType)->addListener([this](Value* v) {
        m_stack->setCurrentIndex(static_cast<IntValue*>(v)->value() & 3);
    });

    // Both lambdas hold this, so the group must not outlive the object; the destructor removes it
    // from the registry.
    group->setCodec([this](ValueGroup*, QByteArray& out) { serialize(out); },
                    [this](ValueGroup*, const char* data, int length) { return parse(data, length); });

    // The row count is read when the builder runs, so the stretching spacer lands below the rows
    // present by then and pushes them to the top.
    builders().push_back([rows] {
        if (auto* grid = qobject_cast<QGridLayout*>(rows->layout()))
            grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), grid->rowCount(), 0);
    });
    builders().push_back([this] { enableRmsRow(); });
    intAt(this, DetectMode)->addListener([this](Value*) { enableRmsRow(); });
    for (int t = 0; t < kTypes; ++t)
        builders().push_back([this, t] { m_views[size_t(t)]->setActive(true); });
}

AtkNodeWDRCParam::~AtkNodeWDRCParam()
{
    // The points values read the views: they go before the views do.
    if (ValueRegistry* reg = registry())
        reg->removeGroup(valueGroup());
    // Qt deletes the stack, the views and the row box along with the splitter. If a parent widget
    // has already destroyed it, the QPointer is null and the delete does nothing.
    delete m_splitter.data();
}

QWidget* AtkNodeWDRCParam::editorWidget()
{
    return m_splitter;
}

// The rms time row is usable with detect mode 1, RMS. Greying it out leaves the value alone, and
// serialize() still writes it.
void AtkNodeWDRCParam::enableRmsRow()
{
    Value* rms = field(RmsTime);
    if (rms->view() && rms->view()->widget())
        rms->view()->widget()->setEnabled(intAt(this, DetectMode)->value() == 1);
}

void AtkNodeWDRCParam::buildViews()
{
    runViewBuilders();
    // Without both combo boxes there is nothing to restrict yet, so a later call may try again.
    // The flag keeps repeated calls from adding the type listener twice.
    if (!comboOf(field(DrcType)) || !comboOf(field(DetectMode)) || m_restrictionInstalled)
        return;
    m_restrictionInstalled = true;
    // The offered types follow the version known now; the codecs keep the first one.
    m_viewRules = wdrcVersionRules(channelVersion());
    if (m_viewRules.typeFollows) {
        intAt(this, DrcType)->addListener([this](Value*) { restrictTypes(); });
    }
    restrictTypes();
}

void AtkNodeWDRCParam::restrictTypes()
{
    QComboBox* types = comboOf(field(DrcType));
    QComboBox* detect = comboOf(field(DetectMode));
    if (!types || !detect)
        return;
    enableAllComboItems(types);
    if (!m_viewRules.typeFollows) {
        disableComboItems(types, m_viewRules.disabledLow);
        return;
    }
    enableAllComboItems(detect);
    const int type = intAt(this, DrcType)->value();
    if (type == 2 || type == 3) {
        disableComboItems(detect, {QStringLiteral("RMS")});
        // The mode returns to PEAK so that the value does not stay on the entry just disabled.
        intAt(this, DetectMode)->setValue(0);
        disableComboItems(types, m_viewRules.disabledHigh);
    } else {
        disableComboItems(types, m_viewRules.disabledLow);
    }
}

// Writes the curve of the current type; the other three curves are not part of the block. The
// points start at offset 8 and take 8 bytes each, so five of them end at 48, where the fixed
// fields begin.
void AtkNodeWDRCParam::serialize(QByteArray& out) const
{
    block::write(out, kBlockSize, [this](ByteWriter& w) {
        const int type = intAt(this, DrcType)->value() & 3;
        const double offset = typeOffset(type);
        const std::vector<QPointF> points = m_views[size_t(type)]->points();
        const int shown = std::min(int(points.size()), kViewPoints);
        // The sixth point sits right behind five full ones, at 8 + 5 x 8 = 48, so it can be
        // written only when the view holds five. It was kept unshifted, which is why no offset is
        // added to it below.
        const bool sixth = m_sixthPoint && !m_rules.floatRmsTime && shown == kViewPoints;
        w.i32(intAt(this, Bypass)->value());
        w.u16(uint16_t(intAt(this, AttackTime)->value()));
        w.u16(uint16_t(intAt(this, ReleaseTime)->value()));
        for (int i = 0; i < shown; ++i) {
            w.f32(float(points[size_t(i)].x() + offset));
            w.f32(float(points[size_t(i)].y() + offset));
        }
        // Unused point slots become zero: three points end at 32, which leaves 16 bytes to fill.
        w.fill(0, 48 - w.pos());
        // Offset 48 is the rms time from 1.0.0.2 on, else the x of a sixth point.
        w.f32(m_rules.floatRmsTime ? float(realAt(this, RmsTime)->value()) : sixth ? float(m_sixthPoint->x()) : 0.f);
        w.f32(sixth ? float(m_sixthPoint->y()) : 0.f);
        w.f32(float(realAt(this, InputGain)->value()));
        w.f32(float(realAt(this, OutputGain)->value()));
        w.u8(uint8_t(sixth ? kBlockPoints : shown));
        // A zero byte tells parse() to look at the float at 48 instead. In the byte form the
        // fraction is cut off.
        w.u8(m_rules.floatRmsTime ? 0 : uint8_t(int(std::trunc(realAt(this, RmsTime)->value()))));
        w.u8(uint8_t(intAt(this, DetectMode)->value()));
        w.u8(uint8_t(intAt(this, Precision)->value()));
        w.fill(0, 2);
        w.u8(uint8_t(type));
        w.u8(0);
    });
}

// The check is skipped only when three things hold together: no type is disabled, no model is
// open, and the group is not importing. An import is therefore checked even offline.
bool AtkNodeWDRCParam::familyCheckApplies() const
{
    QComboBox* types = comboOf(field(DrcType));
    const bool typesFree = !types || allComboItemsEnabled(types);
    GlobalModel* model = controller();
    const bool offline = !model || model->closed();
    const ValueGroup* group = const_cast<AtkNodeWDRCParam*>(this)->valueGroup();
    return !(typesFree && offline && !group->importing());
}

// Returns false with the values untouched if the block is refused. Bytes beyond the first 72 are
// ignored.
bool AtkNodeWDRCParam::parse(const char* data, int length)
{
    ByteReader r = readerOf(data, length);
    if (!r.has(kBlockSize))
        return false;
    const auto byteAt = [data](int offset) { return uint8_t(data[offset]); };
    const int type = byteAt(70) & 3;
    const int current = intAt(this, DrcType)->value();
    QComboBox* types = comboOf(field(DrcType));
    qDebug() << "wdrc block: current type" << current << "type widget" << types << "some type disabled"
             << (types && !allComboItemsEnabled(types) ? "true" : "false");
    // Types 0 and 1 form one family, 2 and 3 the other. A block of type 3 is refused while the
    // current type is 1, because 3 >> 1 is 1 and 1 >> 1 is 0.
    if (familyCheckApplies() && !sameFamily(type, current))
        return false;

    // Everything is read and checked before any value changes.
    const int bypass = r.i32();
    const int attack = r.u16();
    const int release = r.u16();
    std::vector<QPointF> stored;
    for (int i = 0; i < kBlockPoints; ++i) {
        const float x = r.f32();
        const float y = r.f32();
        stored.emplace_back(x, y);
    }
    // The six pairs run from 8 to 56, so the last one covers the same bytes as the float rms time.
    // Going back reads them a second time in that other meaning.
    r.seek(48);
    const float rmsFloat = r.f32();
    r.seek(56);
    const float inputGain = r.f32();
    const float outputGain = r.f32();
    const int count = byteAt(64);
    const int rmsByte = byteAt(65);
    const int detect = byteAt(66);
    const int precision = byteAt(67);
    if (!r.ok() || !std::isfinite(inputGain) || !std::isfinite(outputGain))
        return false;
    // A nonzero byte wins, and the float is then not looked at, so the x of a sixth point is not
    // mistaken for a time. If both are zero, the current rms time stays.
    std::optional<double> rms;
    if (rmsByte != 0) {
        rms = rmsByte;
    } else if (rmsFloat != 0.0f) {
        if (!m_rules.floatRmsTime || !std::isfinite(rmsFloat))
            return false;
        rms = rmsFloat;
    }
    // A curve needs two points; the block holds six at most.
    if (count < kMinPoints)
        return false;
    // A count above six is cut, not refused: 9 gives six taken points, five of which go to the
    // view.
    const int taken = std::min(count, kBlockPoints);
    const double offset = typeOffset(type);
    std::vector<QPointF> points;
    for (int i = 0; i < std::min(taken, kViewPoints); ++i) {
        const QPointF p = stored[size_t(i)];
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
        points.emplace_back(p.x() - offset, p.y() - offset);
    }

    intAt(this, Bypass)->setValue(bypass);
    intAt(this, AttackTime)->setValue(attack);
    intAt(this, ReleaseTime)->setValue(release);
    realAt(this, InputGain)->setValue(inputGain);
    realAt(this, OutputGain)->setValue(outputGain);
    if (rms)
        realAt(this, RmsTime)->setValue(*rms);
    intAt(this, DetectMode)->setValue(detect);
    intAt(this, Precision)->setValue(precision);
    // Set after the detect mode, so that a type listener which resets the mode to PEAK acts on the
    // value just loaded.
    intAt(this, DrcType)->setValue(type);
    m_views[size_t(type)]->setPoints(points);
    // Assigned after setPoints(), because the view's change callback clears the sixth point.
    if (taken > kViewPoints && !m_rules.floatRmsTime)
        m_sixthPoint = stored[kViewPoints];
    else
        m_sixthPoint.reset();
    m_stack->setCurrentIndex(type);
    return true;
}

} // namespace atk
