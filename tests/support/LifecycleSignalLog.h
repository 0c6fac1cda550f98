#pragma once

#include <QObject>
#include <QStringList>

class GlobalModel;

// Everything a controller reports, in the order it happens, as short texts:
// "S:msg", "N:msg", "F:msg", "L:msg" for the four message signals and
// "name(args)" for the others (byte arrays in hex). Device feeds are left out.
class LifecycleSignalLog : public QObject
{
public:
    explicit LifecycleSignalLog(GlobalModel* model);

    QStringList entries;

    // The entries that are not messages.
    QStringList signalsOnly() const;
    // The entries that are messages.
    QStringList messagesOnly() const;
    int count(const QString& entry) const { return entries.count(entry); }
    void clear() { entries.clear(); }

private:
    void add(const QString& entry) { entries.append(entry); }
};
