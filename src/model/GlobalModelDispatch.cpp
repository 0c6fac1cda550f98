// Result handling: what each result code of the current connection turns into.
#include "model/GlobalModel.h"

#include "comm/CommCmd.h"

GlobalModel::ResultOutcome GlobalModel::dispatchResult(CommCmdResultTy ty, const std::shared_ptr<CommCmd>& cmd)
{
    // Per-code handling (signals, messages, next steps of the exchanges, and
    // re-posts through repostInFlight) is added here as the result handlers
    // are built; until then every result simply releases the slot.
    Q_UNUSED(ty)
    Q_UNUSED(cmd)
    return ResultOutcome::Completed;
}
