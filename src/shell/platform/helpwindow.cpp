/*
 * Builds the help window and the free functions that find, reuse and open it. showHelp looks among
 * the direct children of the asking window for a HelpWindow, creates one over the folder
 * helpFolder resolves when there is none, then loads the topic through showTopic and brings the
 * window forward. showTopic turns the topic into a page file and anchor and gives the browser a
 * file URL, and the browser's own history drives Back and Forward. addHelpButton ties a dialog's
 * Help button to showHelp.
 */
#include "shell/platform/helpwindow.h"

#include "ui/helptopics.h"
#include "views/screenfit.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quivra {

HelpWindow::HelpWindow(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_folder(folder), m_browser(new QTextBrowser(this))
{
    setObjectName("helpWindow");
    setWindowTitle(QStringLiteral("Quivra Help"));
    // Closing destroys the window, so the next showHelp finds no child and builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser->setObjectName("helpBrowser");
    m_browser->setOpenExternalLinks(true);
    // Relative links and images in the pages resolve against the help folder.
    m_browser->setSearchPaths({folder});

    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto *back = new QPushButton(QStringLiteral("&Back"), this);
    auto *forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them once it has history.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { showTopic(HelpTopic::Contents); });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The title follows the loaded page's own title, and a page without one gets the bare title.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Quivra Help")
                                       : QStringLiteral("Quivra Help - ") + title);
    });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {contents, back, forward})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(720, 560);
}

void HelpWindow::showTopic(int topic)
{
    const HelpPage page = helpPage(topic);
    const QString path = QDir(m_folder).filePath(QString::fromStdString(page.file));
    // A missing page file gets an explanation naming the folder instead of an empty browser; the
    // folder is HTML-escaped because it goes into markup.
    if (!QFileInfo(path).isFile()) {
        m_browser->setHtml(QStringLiteral("<h1>Help is not installed</h1><p>The help pages "
                                          "were looked for in \"%1\", which does not hold "
                                          "them.</p>")
                               .arg(m_folder.toHtmlEscaped()));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!page.anchor.empty())
        url.setFragment(QString::fromStdString(page.anchor));
    m_browser->setSource(url);
}

QString helpFolder(const QWidget *from)
{
    // Walks up from `from` through its parents, and the first non-empty "helpFolder" property
    // wins, so a dialog inherits its frame's setting.
    for (const QWidget *w = from; w; w = w->parentWidget()) {
        const QVariant named = w->property("helpFolder");
        if (named.isValid() && !named.toString().isEmpty())
            return named.toString();
    }
    const QString own = QCoreApplication::applicationDirPath();
    const QString beside = own + QStringLiteral("/help");
    // help/ beside the program counts only when it holds index.html; otherwise the path is taken
    // relative to the program folder, e.g. a program in /usr/bin gives /usr/share/quivra/help.
    if (QFileInfo(beside + QStringLiteral("/index.html")).isFile())
        return beside;
    return QDir::cleanPath(own + QStringLiteral("/../share/quivra/help"));
}

HelpWindow *showHelp(QWidget *from, int topic)
{
    // window() is the top-level window of `from`, so a button deep inside a dialog resolves to
    // that dialog.
    QWidget *owner = from ? from->window() : nullptr;
    // Only the owner's own help window is reused, not one a child dialog owns.
    auto *help =
        owner ? owner->findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!help)
        help = new HelpWindow(helpFolder(owner), owner);
    help->showTopic(topic);
    // Beside the window asking, within the screen.
    if (owner)
        showBeside(*help, *owner);
    else
        help->show();
    help->raise();
    help->activateWindow();
    return help;
}

void addHelpButton(QDialogButtonBox *buttons, int topic)
{
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setText(QStringLiteral("&Help"));
    help->setObjectName("helpButton");
    // The Help role emits helpRequested without accepting or rejecting the dialog; `buttons` as
    // context ends the connection when the box is destroyed.
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, buttons,
                     [buttons, topic] { showHelp(buttons, topic); });
}

} // namespace quivra
