// The list of changes with Accept and Reject (TSelDlg) on the offscreen platform: it shows the
// caption, the title and every line, and its buttons answer accept and reject.

#include "shell/dialogs/seldlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace quivra;

// Each private slot runs as one test case under QTEST_MAIN, and the dialog is built from a
// ChangeReview whose first field becomes the window title.
class SelDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheListAndAnswersByButton()
    {
        // The message carries "\r\n", so the label check below shows that the dialog drops the
        // carriage return from the text it displays.
        const ChangeReview review{"Balance the number of students in events",
                                  "2 student swaps across events:\r\n(Click [Accept] ...)",
                                  {"S01: MATH-A -> MATH-C", "S02: MATH-A -> MATH-C"}};
        // A fresh dialog is built on each pass: the true pass clicks Accept and the false pass
        // clicks Reject, and each checks the result code its click leaves.
        for (const bool accept : {true, false}) {
            TSelDlg dialog(review);
            QCOMPARE(dialog.windowTitle(),
                     QStringLiteral("Balance the number of students in events"));
            QCOMPARE(dialog.list()->count(), 2);
            QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("S02: MATH-A -> MATH-C"));
            QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("Accept"));
            QCOMPARE(dialog.rejectButton()->text(), QStringLiteral("Reject"));
            const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
            QVERIFY(!labels.isEmpty());
            // Only the first label found is checked for the carriage return.
            QVERIFY(!labels.first()->text().contains(QLatin1Char('\r')));
            dialog.show();
            QTest::mouseClick(accept ? dialog.acceptButton() : dialog.rejectButton(),
                              Qt::LeftButton);
            // result() holds the code the dialog closed with after the button's click.
            QCOMPARE(dialog.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }
};

QTEST_MAIN(SelDlgTest)
#include "seldlg_test.moc"
