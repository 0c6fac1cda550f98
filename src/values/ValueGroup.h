#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <utility>
#include <vector>

class Value;
class ValueRegistry;

// One parameter block of the device: its values in byte-layout order, identified by
// the device's group id. Its byte image is the concatenation of the values' encodings
// unless it carries its own serializer. Made only by createValueGroup and owned by the
// mode's ValueRegistry; it never owns or touches the lifetime of its values.
class ValueGroup
{
public:
    using ChangeHandler = std::function<void(ValueGroup*, Value*)>;
    using SendHandler = std::function<void(ValueGroup*)>;
    using Serializer = std::function<void(ValueGroup*, QByteArray&)>;
    using Parser = std::function<bool(ValueGroup*, const char* data, int length)>;
    using ExtraSerializer = std::function<void(ValueGroup*, QByteArray&)>;
    using ExtraParser = std::function<bool(ValueGroup*, const QByteArray&)>;
    using LoadedListener = std::function<void(ValueGroup*)>;
    using Case = std::pair<QString, QByteArray>;

    ValueGroup(ValueRegistry* registry, int id);
    ValueGroup(const ValueGroup&) = delete;
    ValueGroup& operator=(const ValueGroup&) = delete;
    ~ValueGroup();

    ValueRegistry* registry() const { return m_registry; }
    int id() const { return m_id; }
    // The audio-toolkit nodes give their parameter group its real id after creation.
    void setId(int id) { m_id = id; }

    // Building; each returns the group for chaining.
    ValueGroup* addValue(Value* value, int byteSize);
    ValueGroup* addChangeHandler(ChangeHandler handler);
    ValueGroup* setSendHandler(SendHandler handler);
    ValueGroup* setCodec(Serializer serializer, Parser parser);
    ValueGroup* setExtraCodec(ExtraSerializer serializer, ExtraParser parser);

    std::vector<Value*> values() const { return m_values; }
    Value* findValue(int valueId) const;
    std::vector<Value*> findValues(int valueId) const;
    bool hasExtraCodec() const { return bool(m_extraSerializer) || bool(m_extraParser); }
    bool hasSendHandler() const { return bool(m_sendHandler); }

    // Rebuild and return the cached images.
    const QByteArray& toBytes();
    const QByteArray& toExtraBytes();
    // The image of the values as they are: a change marks it stale and the next read
    // builds it, so a run of changes (a whole image parsed) builds it once.
    const QByteArray& bytes() const;
    const QByteArray& extraBytes() const { return m_extraBytes; }

    // Decode an image into the values. Without a custom parser every value is checked
    // first, so a refused image changes nothing. Loaded listeners run on success.
    bool fromBytes(const QByteArray& image);
    bool parse(const char* data, int length);
    bool fromExtraBytes(const QByteArray& extra);
    // Bytes used by the last successful value-by-value decoding.
    int parsedLength() const { return m_parsedLength; }

    // Called by Value::notifyChanged: marks the image stale, then runs the change handlers.
    void onValueChanged(Value* value);
    int addLoadedListener(LoadedListener listener);
    void removeLoadedListener(int id);
    // Runs the loaded listeners in id order while loaded notification is enabled
    // (it is off at creation).
    void notifyLoaded();
    bool loadedNotifyEnabled() const { return m_loadedNotifyEnabled; }
    void setLoadedNotifyEnabled(bool enabled) { m_loadedNotifyEnabled = enabled; }
    void callSendHandler();
    void updateViews();
    void resetToDefaults();

    // Named cases, in insertion order, names unique and compared exactly.
    const std::list<Case>& cases() const { return m_cases; }
    // Appends a new case and returns true; for an existing name replaces its image in
    // place and returns false.
    bool addCase(const QString& name, const QByteArray& image);
    void removeCase(const QString& name);
    bool renameCase(const QString& oldName, const QString& newName);

    // Set by outside code while it imports a snapshot file into the group; read by
    // change handlers. The group neither sets nor reads it.
    bool importing() const { return m_importing; }
    void setImporting(bool importing) { m_importing = importing; }

private:
    ValueRegistry* m_registry = nullptr;
    int m_id = 0;
    std::vector<Value*> m_values;
    QByteArray m_bytes;
    bool m_bytesStale = false;
    QByteArray m_extraBytes;
    std::vector<ChangeHandler> m_changeHandlers;
    SendHandler m_sendHandler;
    Serializer m_serializer;
    Parser m_parser;
    ExtraSerializer m_extraSerializer;
    ExtraParser m_extraParser;
    std::map<int, LoadedListener> m_loadedListeners;
    int m_nextLoadedListenerId = 0;
    bool m_loadedNotifyEnabled = false;
    std::list<Case> m_cases;
    int m_parsedLength = 0;
    bool m_importing = false;
};

// Makes the group, registers it and returns it; null without a registry.
ValueGroup* createValueGroup(ValueRegistry* registry, int id);
