/*
 * Sets up the process-wide Qt application and controller the harnesses share, and checks, saves
 * and restores the byte images of parameter groups. Effect set-up calls Qt set-up and then the
 * controller, which calls Qt set-up itself, so a harness can start from whichever it needs. A
 * broken property ends in fuzzFail, which aborts.
 */
#include "FuzzSupport.h"

#include "effects/EffectPanelRegistry.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "model/NullCommandSink.h"
#include "values/LayoutTree.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QApplication>
#include <QLayout>

#include <cstdio>
#include <cstdlib>

namespace {

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

GlobalModel* fuzzController()
{
    fuzzInitQt();
    // Lives until the process ends, like the application.
    static GlobalModel* const model = [] {
        auto* m = new GlobalModel(std::make_unique<NullCommandSink>());
        setEffectModel(m);
        return m;
    }();
    return model;
}

void fuzzInitQt()
{
    // QApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "sonark-fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    // Must come before the QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // Lives until the process ends, as libFuzzer's inputs do not end it.
    new QApplication(argc, argv);
}

void fuzzInitEffects()
{
    fuzzInitQt();
    static const bool done = [] {
        registerEffectPanels();
        return true;
    }();
    Q_UNUSED(done)
    fuzzController();
}

std::vector<int> fuzzPanelGroupIds()
{
    std::vector<int> ids;
    for (const auto& entry : EffectPanelRegistry::builders())
        ids.push_back(entry.first);
    return ids;
}

// Nothing separates the images, so the result serves for comparison, not for loading back.
QByteArray fuzzImagesOf(const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    QByteArray all;
    for (const auto& mode : modes) {
        for (const auto& group : mode->registry()->groups()) {
            all += group->toBytes();
            if (group->hasExtraCodec())
                all += group->toExtraBytes();
        }
    }
    return all;
}

// An accepted image need not equal what the group writes, so the two writes are compared with each
// other, not with the input. The group keeps the loaded values afterwards.
void fuzzCheckGroupImage(ValueGroup* group, bool extra, const QByteArray& image,
                         const std::function<QByteArray()>& state)
{
    const QByteArray before = state();
    const auto load = [group, extra](const QByteArray& bytes) {
        return extra ? group->fromExtraBytes(bytes) : group->fromBytes(bytes);
    };
    const auto save = [group, extra] { return extra ? group->toExtraBytes() : group->toBytes(); };
    if (!load(image)) {
        FUZZ_CHECK(state() == before);
        return;
    }
    const QByteArray written = save();
    FUZZ_CHECK(load(written));
    FUZZ_CHECK(save() == written);
}

FuzzBaseline FuzzBaseline::of(const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    FuzzBaseline b;
    for (const auto& mode : modes) {
        for (const auto& group : mode->registry()->groups())
            b.m_saved.push_back({group, group->toBytes(), group->hasExtraCodec() ? group->toExtraBytes() : QByteArray()});
    }
    return b;
}

void FuzzBaseline::restore() const
{
    for (const Saved& s : m_saved) {
        // The load runs inside the check, so removing the check would also remove the restore.
        FUZZ_CHECK(s.group->fromBytes(s.image));
        if (s.group->hasExtraCodec())
            FUZZ_CHECK(s.group->fromExtraBytes(s.extra));
    }
}

FuzzPanelSweep::~FuzzPanelSweep()
{
    // The modes are fetched only now, so whatever the function captured must still be alive.
    for (const auto& mode : m_modes()) {
        if (!mode)
            continue;
        deleteLayoutTree(mode->registry()->panelLayout());
        // Cleared so that the registry keeps no pointer to the deleted layout.
        mode->registry()->setPanelLayout(nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void fuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}
