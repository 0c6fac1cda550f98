#pragma once

#include <QString>

class QByteArray;

// The system-information line from the device's reply: 32-bit little-endian words n,
// two RAM figures in bytes, then n CPU usages in percent. Only complete words that
// arrived are read: a shorter reply shows what it holds ("[System Usage]" alone
// without the RAM pair), never more CPUs than it carries.
QString formatSysInfo(const QByteArray& reply);
