#pragma once

// Helpers shared by the harnesses: the input split into control bytes and payload,
// a Qt application for the parsers that need one, and a check that aborts, so that
// both libFuzzer and the replay report a broken property as a crash.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GlobalModel;
class ModeContext;
class ValueGroup;

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The next control byte, 0 once the input is used up.
    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    // The next n bytes (fewer at the end).
    QByteArray take(size_t n)
    {
        const size_t k = n < m_size - m_pos ? n : m_size - m_pos;
        const QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), int(k));
        m_pos += k;
        return out;
    }
    // Whatever is left.
    QByteArray rest() { return take(m_size - m_pos); }
    size_t remaining() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A QApplication on the offscreen platform, made once; Qt's debug output is dropped.
void fuzzInitQt();
// fuzzInitQt, the effect panels registered as at start-up and fuzzController installed.
void fuzzInitEffects();
// A controller whose commands go nowhere, made once and installed for the effect
// panels: what the parameter sets send through and the constraints the panels read.
GlobalModel* fuzzController();
// Every group id that has an effect panel, in id order.
std::vector<int> fuzzPanelGroupIds();
// The images of every group of the modes, in order: what a check compares.
QByteArray fuzzImagesOf(const std::vector<std::shared_ptr<ModeContext>>& modes);

// Loads image (the extra data with extra) into group. Refused, state() must be as before;
// accepted, what the group then writes must read back to the same bytes.
void fuzzCheckGroupImage(ValueGroup* group, bool extra, const QByteArray& image,
                         const std::function<QByteArray()>& state);

// Every group's image and extra data, to put back before the next input.
class FuzzBaseline
{
public:
    static FuzzBaseline of(const std::vector<std::shared_ptr<ModeContext>>& modes);
    // Puts every group back; a group that refuses its own image breaks a property.
    void restore() const;

private:
    struct Saved
    {
        std::shared_ptr<ValueGroup> group;
        QByteArray image;
        QByteArray extra;
    };
    std::vector<Saved> m_saved;
};

// Modes built once (building panels is slow), and what each of their groups held then,
// to put back before each input. Made on the heap and kept to the end: widgets must not
// outlive Qt in static destructors.
struct FuzzModes
{
    explicit FuzzModes(std::vector<std::shared_ptr<ModeContext>> made)
        : modes(std::move(made)), baseline(FuzzBaseline::of(modes))
    {
    }
    std::vector<std::shared_ptr<ModeContext>> modes;
    FuzzBaseline baseline;
};

// Deletes the effect panels of modes that no page took (the registry does not own
// them), when it goes out of scope: declare it after what holds the modes.
class FuzzPanelSweep
{
public:
    using Modes = std::vector<std::shared_ptr<ModeContext>>;
    explicit FuzzPanelSweep(std::function<Modes()> modes) : m_modes(std::move(modes)) {}
    ~FuzzPanelSweep();
    FuzzPanelSweep(const FuzzPanelSweep&) = delete;
    FuzzPanelSweep& operator=(const FuzzPanelSweep&) = delete;

private:
    std::function<Modes()> m_modes;
};

[[noreturn]] void fuzzFail(const char* what, const char* file, int line);

#define FUZZ_CHECK(cond)                                                                                              \
    do {                                                                                                              \
        if (!(cond))                                                                                                  \
            fuzzFail(#cond, __FILE__, __LINE__);                                                                      \
    } while (0)
