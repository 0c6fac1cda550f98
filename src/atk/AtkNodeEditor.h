#pragma once

#include "atk/AtkNodeKind.h"

#include <QPointer>
#include <QWidget>

class QComboBox;

namespace atk {

class AtkNode;
class AtkNodeParam;

struct EditorPreset
{
    const char* text;
    const char* resource;
};

// How one node kind's parameter editor is made and shown.
struct EditorTraits
{
    AtkNodeKind kind;
    const char* helpDocument = nullptr;
    const EditorPreset* presets = nullptr;
    int presetCount = 0;
    int width = 0;        // size on creation (0: the dialog's own)
    int height = 0;
    bool scaled = false;  // the size is times the UI scale factor
    int showHeight = 0;   // height set on every show (0: none)
    bool skipCases = false;
    bool embedOnly = false;      // lives on the canvas; never presented as a window
    bool helpWithTwoOutputs = false; // the help document only for a node with two outputs
    bool drcPresetFilter = false;
};

// Makes the parameter dialog of node from its kind's row (embedded: for the canvas,
// with its Close button hidden). The editor code installs it, so that the graph model
// does not depend on its dialogs; without one no editor is made.
using ParamDialogMaker = QWidget* (*)(AtkNode* node, const EditorTraits& traits, AtkNodeParam* param,
                                      bool embedded);
void setParamDialogMaker(ParamDialogMaker maker);

// Clears the minimised state, activates the window and shows it.
void bringWindowToFront(QWidget* window);

// Registers the presets' resources (the core library is static: on demand).
void initPresetResources();

// Keeps the DRC presets that box offers in step with param's version and, on 1.0.0.1
// and 1.0.0.3, with its DRC type.
void installDrcPresetFilter(AtkNodeParam* param, QComboBox* box);

// The row of kind (a row with no steps for kinds without any).
const EditorTraits& editorTraits(AtkNodeKind kind);
// The help document the editor of node (of kind) links to; null for none.
const char* helpDocumentOf(const AtkNode* node, AtkNodeKind kind);

// The parameter dialog of node, made on first use from its kind's row; presented
// unless the kind is embed-only. dialog is the node's own field.
void showParamEditor(AtkNode* node, AtkNodeKind kind, AtkNodeParam* param, QPointer<QWidget>& dialog);
// The dialog for embedding in the canvas (embed-only kinds), made on first use with
// its Close button hidden; null for any other kind.
QWidget* embeddedParamEditor(AtkNode* node, AtkNodeKind kind, AtkNodeParam* param, QPointer<QWidget>& dialog);

} // namespace atk
