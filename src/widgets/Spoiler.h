#pragma once

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

class QLayout;

// Collapsible frame of an effect-module panel: a check-able header with the
// module title, an optional help link, a rule, and a body whose height is
// animated open and closed.
class Spoiler : public QWidget
{
    Q_OBJECT
public:
    Spoiler(const QString& title, const QString& helpFileName, int animationMs, QWidget* parent = nullptr);
    ~Spoiler() override;

    // Installs the body and opens the section. The animation heights are taken from
    // the layout's size hint: now for a section already polished, else when it is
    // polished, in the place it is shown in.
    void setContentLayout(QLayout* layout);
    // Takes the body's height again from its layout, for content that grew or shrank
    // after it was installed (a page made later); an open section takes it at once.
    void refreshContentHeight();
    void setExpanded(bool expanded);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void ensureSheets();
    void measure();
    void onToggled(bool checked);
    void openHelp(const QString& link);
    static QString helpPath(const QString& fileName);

    QGridLayout m_sectionLayout;
    QToolButton m_headerButton;
    QFrame m_headerRule;
    QParallelAnimationGroup m_heightAnimation;
    QScrollArea m_bodyArea;
    int m_animationMs = 300;
    int m_collapsedHeight = 0;
    bool m_measurePending = false;
    bool m_openingPending = false;
    QLabel m_helpLink;
};
