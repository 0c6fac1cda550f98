/*
 * Describes the call-processing settings as one table of rows and turns it into values, panel
 * boxes, a checked byte block and messages to the device. Values are created first, box by box, in
 * a value group; widgets are placed over them later from the same row order. That creation order
 * is also the byte order of the block, so table, panel and stored image depend on each other. The
 * group's handlers send single values, while its codec wraps all values behind a four-byte header
 * that must match before anything is loaded.
 */
#include "effects/CallSettingsPanel.h"

#include "effects/EffectModuleDef.h"
#include "effects/EffectModulePanel.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/Crc16.h"
#include "values/Value.h"
#include "values/ValueGroup.h"

#include <QByteArray>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Only marks the text under the "QObject" context; the table keeps the plain literal, so looking
// up the translation is left to whoever shows the caption.
#define TR(text) QT_TRANSLATE_NOOP("QObject", text)

constexpr int kCallGroup = 0x3000;
constexpr int kBlockTag = 604;
constexpr int kHeaderBytes = 4;

enum Box { Gains, Agc, Aec, Es, Ans };

struct CallRow
{
    Box box;
    EffectRowDef row;
    // Given to the value through setId(). It plays no part in the order: mic_gain has id 1 yet
    // comes before dac_gain with id 0.
    int id;
};

// Works on its own copy of the row and narrows the value to a single byte in the block.
EffectRowDef oneByte(EffectRowDef row)
{
    row.bytes = 1;
    return row;
}

// Defaults are single-precision constants, as the device has them.
EffectRowDef dbRow(const char* caption, float def, double minimum, double maximum, double step = 0.1,
                   int decimals = 1)
{
    // The default is rounded to float before it is widened, so 1.3f arrives as about 1.29999995
    // and not as the double 1.3.
    return doubleRow(caption, double(def), minimum, maximum, step, decimals, "dB");
}

// Built once and never changed afterwards: RowValue keeps pointers into this vector, which would
// dangle if it were a local or grew later. Moving a row within its box, or adding one, changes the
// byte layout of the block.
const std::vector<CallRow>& callRows()
{
    static const std::vector<CallRow> rows = {
        {Gains, oneByte(intRow(TR("mic_gain"), 3, 0, 14)), 1},
        {Gains, oneByte(intRow(TR("dac_gain"), 22, 0, 31)), 0},
        {Gains, oneByte(comboRow(TR("aec mode"), 2, {{"disable", 0}, {"reduce", 1}, {"advance", 2}})), 2},
        {Gains, oneByte(checkRow(TR("ul_eq_en"), 1)), 3},
        {Agc, dbRow(TR("ndt fade in"), 1.3f, 0.1, 5.0), 0x7000},
        {Agc, dbRow(TR("ndt fade out"), 0.7f, 0.1, 5.0), 0x7001},
        {Agc, dbRow(TR("dt fade in"), 1.3f, 0.1, 5.0), 0x7002},
        {Agc, dbRow(TR("dt fade out"), 0.7f, 0.1, 5.0), 0x7003},
        {Agc, dbRow(TR("ndt max gain"), 12.0f, 0.0, 24.0), 0x7004},
        {Agc, dbRow(TR("ndt min gain"), 0.0f, -20.0, 24.0), 0x7005},
        {Agc, dbRow(TR("ndt speech thr"), -50.0f, -70.0, -40.0), 0x7006},
        {Agc, dbRow(TR("dt max gain"), 12.0f, 0.0, 24.0), 0x7007},
        {Agc, dbRow(TR("dt min gain"), 0.0f, -20.0, 24.0), 0x7008},
        {Agc, dbRow(TR("dt speech thr"), -40.0f, -70.0, -40.0), 0x7009},
        {Agc, dbRow(TR("echo present thr"), -70.0f, -70.0, -40.0), 0x700A},
        {Aec, dbRow(TR("aec_dt_aggress"), 1.0f, 1.0, 5.0), 0x2000},
        {Aec, dbRow(TR("aec_refengthr"), -70.0f, -90.0, -60.0), 0x2001},
        {Es, dbRow(TR("es_aggress_factor"), -3.0f, -5.0, -1.0), 0x4000},
        {Es, dbRow(TR("es_min_suppress"), 4.0f, 0.0, 10.0), 0x4001},
        {Ans, dbRow(TR("ans_aggress"), 1.25f, 1.0, 2.0, 0.01, 2), 0x6000},
        {Ans, dbRow(TR("anc_suppress"), 0.04f, 0.0, 0.1, 0.01, 2), 0x6001},
    };
    return rows;
}

// The values of one box's rows with their ids, in row order: the group's byte order.
struct RowValue
{
    const EffectRowDef* row;
    Value* value;
};
using BoxValues = std::vector<RowValue>;

BoxValues createBoxValues(Box box, ValueRegistry* registry, ValueGroup* group)
{
    BoxValues values;
    for (const CallRow& r : callRows()) {
        if (r.box != box)
            continue;
        // A row whose value could not be created is left out, so it gets neither an id nor a place
        // in the panel.
        if (Value* v = createEffectRowValue(r.row, registry, group)) {
            v->setId(r.id);
            values.push_back({&r.row, v});
        }
    }
    return values;
}

// The box is returned without a parent, so the caller has to put it in a layout or otherwise own
// it. gridOut hands back the grid for a caller that wants to add to it.
QGroupBox* placeBox(const QString& title, ValueRegistry* registry, const BoxValues& values,
                    QGridLayout** gridOut = nullptr)
{
    auto* groupBox = new QGroupBox(title);
    auto* grid = new QGridLayout(groupBox);
    for (const RowValue& v : values)
        placeEffectRow(*v.row, false, false, registry, v.value, grid);
    if (gridOut)
        *gridOut = grid;
    return groupBox;
}

// The boxes top to bottom; the gains box has no title.
QString boxTitle(Box box)
{
    switch (box) {
    case Gains:
        return QString();
    case Agc:
        return QStringLiteral("AGC");
    case Aec:
        return QStringLiteral("AEC");
    case Es:
        return QStringLiteral("ES");
    case Ans:
        return QStringLiteral("ANS");
    }
    return QString();
}

// Order of both value creation and display. createCallSettingsValues() pairs its boxes with this
// array by index.
constexpr Box kBoxes[] = {Gains, Agc, Aec, Es, Ans};

QGroupBox* buildBox(Box box, ValueRegistry* registry, ValueGroup* group, QGridLayout** gridOut = nullptr)
{
    return placeBox(boxTitle(box), registry, createBoxValues(box, registry, group), gridOut);
}

QByteArray valueBytes(ValueGroup* group)
{
    QByteArray bytes;
    for (Value* v : group->values())
        v->serialize(bytes);
    return bytes;
}

} // namespace

// Creates the values as well as the widgets, so the order in which a caller builds the boxes sets
// the order of their bytes in the group.
QGroupBox* buildCallGainBox(int, ValueRegistry* registry, ValueGroup* group, QGridLayout** grid)
{
    return buildBox(Gains, registry, group, grid);
}

QGroupBox* buildAgcBox(int, ValueRegistry* registry, ValueGroup* group)
{
    return buildBox(Agc, registry, group);
}

QGroupBox* buildAecBox(int, ValueRegistry* registry, ValueGroup* group)
{
    return buildBox(Aec, registry, group);
}

QGroupBox* buildEsBox(int, ValueRegistry* registry, ValueGroup* group)
{
    return buildBox(Es, registry, group);
}

QGroupBox* buildAnsBox(int, ValueRegistry* registry, ValueGroup* group)
{
    return buildBox(Ans, registry, group);
}

void serializeCallSettings(int blockTag, ValueGroup* group, QByteArray& out)
{
    const QByteArray values = valueBytes(group);
    // Size in the top 12 bits, tag in the next 12, low byte of the CRC at the bottom. With 40
    // value bytes, tag 604 (0x25C) and a CRC ending in 0xAB the header is 0x02825CAB.
    const uint32_t header = (uint32_t(values.size()) << 20) | (uint32_t(blockTag & 0xFFF) << 8) |
                            uint32_t(crc16(values) & 0xFF);
    ByteWriter w(&out);
    w.u32(header);
    w.bytes(values);
}

bool parseCallSettings(ValueGroup* group, const char* data, int length)
{
    // The values the bytes reach, each checked before any changes; those past the end
    // keep their settings.
    std::vector<Value*> reached;
    int offset = 0;
    for (Value* v : group->values()) {
        // With three 4-byte values and length 10, the third would end at 12, so only the first two
        // are reached. The sum is made in 64 bits so that it cannot overflow.
        if (int64_t(offset) + v->byteSize() > int64_t(length))
            break;
        const int n = v->parsedSize(data, length, offset);
        if (n <= 0)
            return false;
        reached.push_back(v);
        offset += n;
    }
    // Second pass from the start: a value refused in the first pass has already returned false
    // with the group untouched.
    offset = 0;
    for (Value* v : reached)
        offset += v->parse(data, length, offset);
    return true;
}

bool parseCallSettingsImage(int blockTag, ValueGroup* group, const char* data, int length)
{
    if (!group || !data)
        return false;
    // The expected size comes from serializing the group as it stands, so the values must exist
    // before an image is parsed. Bytes beyond that size are ignored.
    const int expected = valueBytes(group).size();
    if (length < kHeaderBytes + expected)
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    const uint32_t header = r.u32();
    const QByteArray values(data + kHeaderBytes, expected);
    // The expected size is masked to 12 bits because the writer's shift drops the higher ones.
    // Size, tag and checksum must all match before a value is touched.
    if (int(header >> 20) != (expected & 0xFFF) || int((header >> 8) & 0xFFF) != (blockTag & 0xFFF) ||
        int(header & 0xFF) != (crc16(values) & 0xFF))
        return false;
    return parseCallSettings(group, values.constData(), values.size());
}

void sendCallSettingValue(int channel, ValueGroup*, Value* value)
{
    if (GlobalModel* model = effectModel())
        model->sendSingleValue(channel, value);
}

// Sends the values one by one in group order, without the block header; does nothing when there is
// no model.
void sendCallSettings(int channel, ValueGroup* group)
{
    GlobalModel* model = effectModel();
    if (!model)
        return;
    for (Value* v : group->values())
        model->sendSingleValue(channel, v);
}

ValueGroup* makeCallSettingsGroup(int channel, ValueRegistry* registry, int groupId, int blockTag)
{
    ValueGroup* group = createValueGroup(registry, groupId);
    if (!group)
        return nullptr;
    // The handlers outlive this call, so they capture the channel and tag by copy and receive the
    // group as an argument.
    group->addChangeHandler([channel](ValueGroup* g, Value* v) { sendCallSettingValue(channel, g, v); });
    group->setSendHandler([channel](ValueGroup* g) { sendCallSettings(channel, g); });
    group->setCodec([blockTag](ValueGroup* g, QByteArray& out) { serializeCallSettings(blockTag, g, out); },
                    [blockTag](ValueGroup* g, const char* data, int length) {
                        return parseCallSettingsImage(blockTag, g, data, length);
                    });
    return group;
}

// Creates the values at once and returns a function that makes the widgets later. The result is
// empty when the group could not be created, so test it before calling.
std::function<QWidget*(QWidget* parent)> createCallSettingsValues(int, int channel, ValueRegistry* registry)
{
    ValueGroup* group = makeCallSettingsGroup(channel, registry, kCallGroup, kBlockTag);
    if (!group)
        return nullptr;
    std::vector<BoxValues> boxes;
    for (Box box : kBoxes)
        boxes.push_back(createBoxValues(box, registry, group));
    // The row and value pointers are copied into the function, so the registry and the values must
    // still exist when it is called.
    return [registry, boxes](QWidget* parent) {
        auto* panel = new QWidget(parent);
        auto* layout = new QVBoxLayout(panel);
        for (size_t i = 0; i < boxes.size(); ++i)
            layout->addWidget(placeBox(boxTitle(kBoxes[i]), registry, boxes[i]));
        return panel;
    };
}

QWidget* buildCallSettingsPanel(int channel, ValueRegistry* registry)
{
    return makePanelNow(createCallSettingsValues(kCallGroup, channel, registry));
}
