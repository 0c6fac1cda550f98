#pragma once

#include <QTreeWidget>

class QMimeData;

// The node palette: every editor item kind in five categories; an entry drags its
// kind as mime data "node_type" (32-bit little-endian).
class AudioToolkitNodeTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr const char* kMimeType = "node_type";

    explicit AudioToolkitNodeTreeWidget(QWidget* parent = nullptr);

    QTreeWidgetItem* createPaletteEntry(const QString& text, int kind);
    // What a drag of item carries; null for a category or no item.
    static QMimeData* mimeDataFor(const QTreeWidgetItem* item);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
