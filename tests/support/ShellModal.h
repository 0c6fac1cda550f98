#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal widget once it is shown (a modal exec() blocks the test
// until then). Polls from the event loop the modal's exec runs. The watch belongs to
// the test function (and data row) that set it: it waits as long as that test runs,
// however slowly the modal comes on a loaded machine, and ends once another test runs,
// so an act never reaches a later test's modal or the locals of a finished test.
// When the act leaves the test failed and the modal still open (a check inside it
// failed before its button was clicked), the modal is closed, so that the failure is
// reported instead of the exec() waiting for ever.
inline void whenModalShown(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(qApp);
    const QByteArray function(QTest::currentTestFunction());
    const QByteArray row(QTest::currentDataTag());
    const auto sameTest = [function, row] {
        return function == QByteArray(QTest::currentTestFunction()) && row == QByteArray(QTest::currentDataTag());
    };
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, sameTest, act = std::move(act)] {
        if (!sameTest()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> guard(modal);
        act(modal);
        if (guard && guard->isVisible() && QTest::currentTestFailed()) {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->reject();
            else
                guard->close();
        }
    });
    timer->start();
}
