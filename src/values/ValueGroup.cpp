/*
 * Holds values in layout order and converts between them and one byte image. A value's change
 * arrives in onValueChanged, which marks the cached image stale before the handlers run; bytes()
 * then rebuilds it on demand, while toBytes() rebuilds it unconditionally. Decoding runs the other
 * way and ends in notifyLoaded when it succeeds. Both image getters return references to the
 * group's own buffers, so a later rebuild changes what a caller still holding one sees.
 */
#include "values/ValueGroup.h"

#include "values/ListenerCalls.h"
#include "values/Value.h"
#include "values/ValueRegistry.h"

#include <algorithm>
#include <memory>

ValueGroup::ValueGroup(ValueRegistry* registry, int id) : m_registry(registry), m_id(id) {}

ValueGroup::~ValueGroup() = default;

ValueGroup* ValueGroup::addValue(Value* value, int byteSize)
{
    if (!value)
        return this;
    // The order of these calls is the byte layout. The size is only recorded: decoding advances by
    // what a value reports it consumed, not by byteSize.
    value->setByteSize(byteSize);
    value->setGroup(this);
    m_values.push_back(value);
    return this;
}

ValueGroup* ValueGroup::addChangeHandler(ChangeHandler handler)
{
    m_changeHandlers.push_back(std::move(handler));
    return this;
}

ValueGroup* ValueGroup::setSendHandler(SendHandler handler)
{
    m_sendHandler = std::move(handler);
    return this;
}

ValueGroup* ValueGroup::setCodec(Serializer serializer, Parser parser)
{
    m_serializer = std::move(serializer);
    m_parser = std::move(parser);
    return this;
}

ValueGroup* ValueGroup::setExtraCodec(ExtraSerializer serializer, ExtraParser parser)
{
    m_extraSerializer = std::move(serializer);
    m_extraParser = std::move(parser);
    return this;
}

Value* ValueGroup::findValue(int valueId) const
{
    // Ids may repeat within a group; the first match in layout order wins, and findValues()
    // returns the rest as well.
    for (Value* v : m_values) {
        if (v->id() == valueId)
            return v;
    }
    return nullptr;
}

std::vector<Value*> ValueGroup::findValues(int valueId) const
{
    std::vector<Value*> out;
    for (Value* v : m_values) {
        if (v->id() == valueId)
            out.push_back(v);
    }
    return out;
}

const QByteArray& ValueGroup::bytes() const
{
    if (m_bytesStale)
        const_cast<ValueGroup*>(this)->toBytes(); // no group is made const
    return m_bytes;
}

const QByteArray& ValueGroup::toBytes()
{
    // Cleared before the build, so a change reported by the serializer marks the image stale
    // again, and a bytes() call made from inside it returns the unfinished image instead of
    // recursing.
    m_bytesStale = false;
    m_bytes.clear();
    if (m_serializer) {
        m_serializer(this, m_bytes);
    } else {
        for (Value* v : m_values)
            v->serialize(m_bytes);
    }
    return m_bytes;
}

const QByteArray& ValueGroup::toExtraBytes()
{
    m_extraBytes.clear();
    if (m_extraSerializer)
        m_extraSerializer(this, m_extraBytes);
    return m_extraBytes;
}

bool ValueGroup::fromBytes(const QByteArray& image)
{
    return parse(image.constData(), image.size());
}

bool ValueGroup::parse(const char* data, int length)
{
    if (length < 0)
        return false;
    if (m_parser) {
        // A custom parser does its own checking, and parsedLength() keeps the figure of the last
        // value-by-value decoding.
        if (!m_parser(this, data, length))
            return false;
    } else {
        // Check every value before decoding any: a refused image must leave the
        // group exactly as it was (and send nothing).
        int offset = 0;
        // Values that consume 4, 2 and 1 bytes are checked at offsets 0, 4 and 6. Bytes after the
        // last value do not cause a refusal: a 10-byte image is accepted here and parsedLength()
        // becomes 7.
        for (Value* v : m_values) {
            const int n = v->parsedSize(data, length, offset);
            if (n <= 0)
                return false;
            offset += n;
        }
        offset = 0;
        for (Value* v : m_values) {
            // parse must accept whatever parsedSize accepted; a refusal at this point would leave
            // the earlier values already decoded.
            const int n = v->parse(data, length, offset);
            if (n <= 0)
                return false;
            offset += n;
        }
        m_parsedLength = offset;
    }
    notifyLoaded();
    return true;
}

bool ValueGroup::fromExtraBytes(const QByteArray& extra)
{
    // Without an extra parser any bytes count as loaded and the listeners run. The bytes are not
    // kept: extraBytes() changes only in toExtraBytes().
    if (m_extraParser && !m_extraParser(this, extra))
        return false;
    notifyLoaded();
    return true;
}

void ValueGroup::onValueChanged(Value* value)
{
    m_bytesStale = true;
    // A handler may add handlers; run those present when the change came in.
    const std::vector<ChangeHandler> handlers = m_changeHandlers;
    for (const ChangeHandler& handler : handlers) {
        if (handler)
            handler(this, value);
    }
}

int ValueGroup::addLoadedListener(LoadedListener listener)
{
    const int id = m_nextLoadedListenerId++;
    m_loadedListeners[id] = std::move(listener);
    return id;
}

void ValueGroup::removeLoadedListener(int id)
{
    m_loadedListeners.erase(id);
}

void ValueGroup::notifyLoaded()
{
    if (!m_loadedNotifyEnabled)
        return;
    callListenersInIdOrder(m_loadedListeners, this);
}

void ValueGroup::callSendHandler()
{
    if (m_sendHandler)
        m_sendHandler(this);
}

void ValueGroup::updateViews()
{
    for (Value* v : m_values)
        v->updateView();
}

void ValueGroup::resetToDefaults()
{
    // A reset can run change handlers, and one that adds values would invalidate a loop over
    // m_values itself.
    const std::vector<Value*> copy = m_values;
    for (Value* v : copy)
        resetValueUnlessDisabled(v);
}

bool ValueGroup::addCase(const QString& name, const QByteArray& image)
{
    for (Case& c : m_cases) {
        if (c.first == name) {
            c.second = image;
            return false;
        }
    }
    m_cases.emplace_back(name, image);
    return true;
}

void ValueGroup::removeCase(const QString& name)
{
    m_cases.remove_if([&name](const Case& c) { return c.first == name; });
}

bool ValueGroup::renameCase(const QString& oldName, const QString& newName)
{
    // The predicate keeps a reference to the name, so the name must outlive the search.
    auto named = [](const QString& n) { return [&n](const Case& c) { return c.first == n; }; };
    auto it = std::find_if(m_cases.begin(), m_cases.end(), named(oldName));
    if (it == m_cases.end())
        return false;
    // This also refuses renaming a case to the name it already has, since the case finds itself.
    if (std::any_of(m_cases.begin(), m_cases.end(), named(newName)))
        return false;
    it->first = newName;
    return true;
}

ValueGroup* createValueGroup(ValueRegistry* registry, int id)
{
    if (!registry)
        return nullptr;
    auto group = std::make_shared<ValueGroup>(registry, id);
    registry->addGroup(group);
    return group.get();
}
