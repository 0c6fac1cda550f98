#pragma once

#include "comm/CommCmdResultTy.h"
#include "comm/CommCmdTy.h"

#include <QByteArray>
#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

class CommCmd;

Q_DECLARE_METATYPE(CommCmdTy)
Q_DECLARE_METATYPE(CommCmdResultTy)
Q_DECLARE_METATYPE(std::shared_ptr<CommCmd>)
Q_DECLARE_METATYPE(std::shared_ptr<uint8_t>)
Q_DECLARE_METATYPE(std::shared_ptr<QByteArray>)

// Registers the types the command thread, its workers and the controller pass
// through queued signals, under the names "CommCmdTy", "CommCmdResultTy",
// "shared_ptr<CommCmd>", "std::shared_ptr<uint8_t>",
// "std::shared_ptr<QByteArray>" and "std::vector<int>". Call once at start-up,
// before the first command is queued.
void registerCommMetaTypes();
