/*
 * Enters the command, result and shared-buffer types in Qt's run-time type system, so that queued
 * signals can copy them between threads.
 */
#include "comm/CommMetaTypes.h"

#include "comm/CommCmd.h"

void registerCommMetaTypes()
{
    qRegisterMetaType<CommCmdTy>("CommCmdTy");
    qRegisterMetaType<CommCmdResultTy>("CommCmdResultTy");
    qRegisterMetaType<std::shared_ptr<CommCmd>>("shared_ptr<CommCmd>");
    qRegisterMetaType<std::shared_ptr<uint8_t>>("std::shared_ptr<uint8_t>");
    qRegisterMetaType<std::shared_ptr<QByteArray>>("std::shared_ptr<QByteArray>");
    qRegisterMetaType<std::vector<int>>("std::vector<int>");
}
