/*
 * Turns the controller's signals into text entries, so that a test can compare a whole run as a
 * list of strings. Text messages get a one-letter prefix and a colon, while other signals are
 * written like a call with their arguments. The two filters at the end rely on that difference in
 * form to split the list again.
 */
#include "support/LifecycleSignalLog.h"

#include "model/GlobalModel.h"

namespace {

QString call(const char* name, std::initializer_list<QString> args)
{
    // Channel 6 and mode 2 under the name infoModeChanged give "infoModeChanged(6,2)"; an empty
    // list leaves "()". Commas inside an argument are not escaped.
    QStringList parts;
    for (const QString& a : args)
        parts << a;
    // Both places are filled by one arg call, so a "%1" inside a message text is kept as it is.
    return QStringLiteral("%1(%2)").arg(QLatin1String(name), parts.join(QLatin1Char(',')));
}

QString n(int v)
{
    return QString::number(v);
}

QString hex(const QByteArray& b)
{
    // Two lower-case digits per byte without blanks: bytes 0A FF become "0aff", and an empty array
    // leaves the argument empty.
    return QString::fromLatin1(b.toHex());
}

bool isMessage(const QString& entry)
{
    // The length test comes first because at(1) needs a second character. A message with empty
    // text, "S:", still counts, while a signal name has a letter in second place and does not.
    return entry.size() > 1 && entry.at(1) == QLatin1Char(':') && QStringLiteral("SNFL").contains(entry.at(0));
}

} // namespace

LifecycleSignalLog::LifecycleSignalLog(GlobalModel* m)
{
    using G = GlobalModel;
    // The prefix letters here must match the set in isMessage, or the entries would be sorted with
    // the signals. Passing this as the context ends each connection with the log, so no lambda
    // runs on a destroyed one.
    connect(m, &G::infoCommandSuccessed, this, [this](const QString& s) { add("S:" + s); });
    connect(m, &G::infoCommandSuccessedNoLog, this, [this](const QString& s) { add("N:" + s); });
    connect(m, &G::infoCommandFailed, this, [this](const QString& s) { add("F:" + s); });
    connect(m, &G::infoLog, this, [this](const QString& s) { add("L:" + s); });

    connect(m, &G::infoInitialQueryFinished, this, [this](int c) { add(call("infoInitialQueryFinished", {n(c)})); });
    connect(m, &G::infoRequiredPassword, this,
            [this](int c, int t) { add(call("infoRequiredPassword", {n(c), n(t)})); });
    connect(m, &G::infoInvalidPassword, this, [this](int c) { add(call("infoInvalidPassword", {n(c)})); });
    connect(m, &G::infoInitialSyncFinished, this, [this](int c) { add(call("infoInitialSyncFinished", {n(c)})); });
    connect(m, &G::infoModeChanged, this, [this](int c, int md) { add(call("infoModeChanged", {n(c), n(md)})); });
    connect(m, &G::infoCurrentContextClosed, this, [this] { add(QStringLiteral("infoCurrentContextClosed()")); });
    connect(m, &G::infoAskForResend, this, [this](int c) { add(call("infoAskForResend", {n(c)})); });
    connect(m, &G::infoResendFinished, this, [this](int c) { add(call("infoResendFinished", {n(c)})); });
    connect(m, &G::infoDeviceOffline, this, [this](int c) { add(call("infoDeviceOffline", {n(c)})); });
    connect(m, &G::infoResendReady, this, [this](int c) { add(call("infoResendReady", {n(c)})); });
    connect(m, &G::infoDeviceOnline, this, [this](int c) { add(call("infoDeviceOnline", {n(c)})); });
    connect(m, &G::infoDescFile, this,
            [this](int c, int f, const QByteArray& b) { add(call("infoDescFile", {n(c), n(f), hex(b)})); });
    connect(m, &G::infoMicDutQueryInfo, this, [this](int c) { add(call("infoMicDutQueryInfo", {n(c)})); });
    connect(m, &G::infoWriteFileContent, this, [this](int c, int f, int total, int off) {
        // The total stands before the offset here, whereas infoFailedWriteFileContent below gives
        // the offset and then the size.
        add(call("infoWriteFileContent", {n(c), n(f), n(total), n(off)}));
    });
    connect(m, &G::infoWriteFileFailed, this,
            [this](int c, int f, const QString& s) { add(call("infoWriteFileFailed", {n(c), n(f), s})); });
    connect(m, &G::infoWriteFileFinished, this,
            [this](int c, int f) { add(call("infoWriteFileFinished", {n(c), n(f)})); });
    connect(m, &G::infoClearFileFinished, this,
            [this](int c, int f) { add(call("infoClearFileFinished", {n(c), n(f)})); });
    connect(m, &G::infoFailedWriteFileContent, this, [this](int c, int f, int off, int size) {
        add(call("infoFailedWriteFileContent", {n(c), n(f), n(off), n(size)}));
    });
    connect(m, &G::infoQueryRecordCount, this, [this](int c, int count, const std::vector<int>& lengths) {
        // Blanks and brackets keep the lengths together as one argument: channel 6 with lengths 10
        // and 20 gives "infoQueryRecordCount(6,2,[10 20])".
        QStringList l;
        for (int v : lengths)
            l << n(v);
        add(call("infoQueryRecordCount", {n(c), n(count), "[" + l.join(' ') + "]"}));
    });
    connect(m, &G::infoConfigFileRead, this,
            [this](int c, int f, const QByteArray& b) { add(call("infoConfigFileRead", {n(c), n(f), hex(b)})); });
    connect(m, &G::sysInfoUpdate, this, [this](const QByteArray& b) { add(call("sysInfoUpdate", {hex(b)})); });
    connect(m, &G::sysInfoNotSupported, this, [this] { add(QStringLiteral("sysInfoNotSupported()")); });
    connect(m, &G::touchDebugAnaCfg, this, [this](const QByteArray& b) { add(call("touchDebugAnaCfg", {hex(b)})); });
    connect(m, &G::touchDebugAnaCfgNotSupported, this,
            [this] { add(QStringLiteral("touchDebugAnaCfgNotSupported()")); });
    connect(m, &G::infoResyncStart, this, [this](int c) { add(call("infoResyncStart", {n(c)})); });
    connect(m, &G::infoResyncFinished, this, [this](int c) { add(call("infoResyncFinished", {n(c)})); });
    connect(m, &G::infoResyncFinishedFailed, this, [this](int c) { add(call("infoResyncFinishedFailed", {n(c)})); });
    connect(m, &G::infoDeviceNotAnswering, this,
            [this](int c, const QString& msg) { add(call("infoDeviceNotAnswering", {n(c), msg})); });
}

// Both filters keep the recorded order and each entry passes exactly one of them, but how messages
// and signals interleave can be seen only in entries.
QStringList LifecycleSignalLog::signalsOnly() const
{
    QStringList out;
    for (const QString& e : entries) {
        if (!isMessage(e))
            out << e;
    }
    return out;
}

QStringList LifecycleSignalLog::messagesOnly() const
{
    QStringList out;
    for (const QString& e : entries) {
        if (isMessage(e))
            out << e;
    }
    return out;
}
