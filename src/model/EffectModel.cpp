/*
 * Holds one optional override of the process-wide controller; the setter returns the previous one
 * so a caller can restore it.
 */
#include "model/EffectModel.h"

#include "model/GlobalModel.h"

namespace {

GlobalModel* g_installed = nullptr;

} // namespace

GlobalModel* effectModel()
{
    return g_installed ? g_installed : GlobalModel::instance();
}

GlobalModel* setEffectModel(GlobalModel* model)
{
    GlobalModel* previous = g_installed;
    g_installed = model;
    return previous;
}
