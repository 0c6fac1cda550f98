#include "app/InputPasswordDialog.h"
#include "atkui/CreatePasswordDialog.h"
#include "atkui/EnterPasswordDialog.h"
#include "platform/ScriptedPrompt.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class PasswordTest : public QObject
{
    Q_OBJECT
private slots:
    void createAcceptsOnlyEqualEntries_data();
    void createAcceptsOnlyEqualEntries();
    void entriesAreMasked();
    void enterDialogAcceptsAndRejects_data();
    void enterDialogAcceptsAndRejects();
    void inputDialogButtonBoxAndFocus();
    void closingRejects();
};

void PasswordTest::createAcceptsOnlyEqualEntries_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("equal") << "s3cret" << "s3cret" << true;
    QTest::newRow("both empty: no password") << "" << "" << true;
    QTest::newRow("differ only in case") << "Secret" << "secret" << false;
    QTest::newRow("second empty") << "secret" << "" << false;
    QTest::newRow("trailing blank") << "secret " << "secret" << false;
}

void PasswordTest::createAcceptsOnlyEqualEntries()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, accepted);
    ScriptedPrompt prompt;
    CreatePasswordDialog dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(first);
    dialog.findChild<QLineEdit*>(QStringLiteral("editReenterPassword"))->setText(second);
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    if (accepted) {
        QVERIFY(prompt.asks().isEmpty());
        QCOMPARE(dialog.password(), first);
    } else {
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().at(0).title, QStringLiteral("password mismatch"));
        QCOMPARE(prompt.asks().at(0).text, QStringLiteral("you should input two same password"));
    }
}

void PasswordTest::entriesAreMasked()
{
    CreatePasswordDialog create;
    EnterPasswordDialog enter;
    InputPasswordDialog input;
    QCOMPARE(create.windowTitle(), QStringLiteral("Create Password"));
    QCOMPARE(enter.windowTitle(), QStringLiteral("Enter Password"));
    QCOMPARE(input.windowTitle(), QStringLiteral("Input Password"));
    const QList<QLineEdit*> edits{create.findChild<QLineEdit*>(QStringLiteral("editPassword")),
                                  create.findChild<QLineEdit*>(QStringLiteral("editReenterPassword")),
                                  enter.findChild<QLineEdit*>(QStringLiteral("editPassword")),
                                  input.findChild<QLineEdit*>(QStringLiteral("passLineEdit"))};
    for (QLineEdit* edit : edits) {
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }
}

void PasswordTest::enterDialogAcceptsAndRejects_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << "btnOK" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "btnCancel" << int(QDialog::Rejected);
}

void PasswordTest::enterDialogAcceptsAndRejects()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    EnterPasswordDialog dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(QStringLiteral("pw"));
    dialog.findChild<QPushButton*>(button)->click();
    QCOMPARE(dialog.result(), result);
    QCOMPARE(dialog.password(), QStringLiteral("pw"));
}

void PasswordTest::inputDialogButtonBoxAndFocus()
{
    InputPasswordDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("passLineEdit"));
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    box->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.password(), QStringLiteral("abc"));

    InputPasswordDialog cancelled;
    cancelled.show();
    cancelled.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void PasswordTest::closingRejects()
{
    CreatePasswordDialog create;
    EnterPasswordDialog enter;
    InputPasswordDialog input;
    for (QDialog* dialog : {static_cast<QDialog*>(&create), static_cast<QDialog*>(&enter),
                            static_cast<QDialog*>(&input)}) {
        dialog->setResult(QDialog::Accepted);
        dialog->show();
        QVERIFY(dialog->close());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }
}

QTEST_MAIN(PasswordTest)
#include "tst_password.moc"
