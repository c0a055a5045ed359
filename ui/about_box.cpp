/*
 * Builds and shows the About dialog. libraryNotices holds a fixed list of library and licence
 * pairs, made once. aboutText turns the version, the data folder and those pairs into rich text,
 * escaping the version and the folder path. showAboutBox puts that text in a label above an OK
 * button and runs the dialog modally.
 */
#include "ui/about_box.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace pricewren {

// A function-local static: built on the first call, and every later call returns the same vector.
const std::vector<LibraryNotice>& libraryNotices() {
    static const std::vector<LibraryNotice> notices = {
        {"Qt 6", "GNU LGPL 3"},  {"libcurl", "curl 许可证 (MIT 类)"}, {"zlib", "zlib 许可证"},
        {"PCRE2", "BSD 许可证"}, {"OpenCC", "Apache 许可证 2.0"},     {"ICU", "Unicode 许可证"},
        {"SQLite", "公有领域"},
    };
    return notices;
}

QString aboutText(const QString& version, const QString& dataFolder) {
    QString text =
        QStringLiteral("<p><b>Pricewren</b> ") + version.toHtmlEscaped() + QStringLiteral("</p>");
    // The folder becomes a fully encoded file URL for the href, and the visible text is the
    // escaped path; a folder with a space shows the space but links with %20.
    const QString link = QUrl::fromLocalFile(dataFolder).toString(QUrl::FullyEncoded);
    text += QString::fromUtf8("<p>数据文件夹: <a href=\"") + link.toHtmlEscaped() +
            QStringLiteral("\">") + dataFolder.toHtmlEscaped() + QStringLiteral("</a></p>");
    text += QString::fromUtf8("<p>本程序使用以下程序库:</p><ul>");
    // Names and licences go in unescaped; they come only from the fixed list above.
    for (const LibraryNotice& notice : libraryNotices()) {
        text += QStringLiteral("<li>") + QString::fromUtf8(notice.name) + QStringLiteral(" — ") +
                QString::fromUtf8(notice.licence) + QStringLiteral("</li>");
    }
    text += QStringLiteral("</ul>");
    return text;
}

void showAboutBox(QWidget* parent) {
    // The dialog lives on the stack; the layout, label and buttons are its children, so they are
    // destroyed with it when the function returns.
    QDialog box(parent);
    box.setObjectName(QStringLiteral("关于"));
    box.setWindowTitle(QString::fromUtf8("关于"));
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(&box);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::RichText);
    text->setText(aboutText(QCoreApplication::applicationVersion(),
                            QString::fromStdString(platform::dataFolder())));
    text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The folder opens in the file manager; the link never reaches a shell.
    text->setOpenExternalLinks(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // Blocks until OK or the window is closed.
    box.exec();
}

} // namespace pricewren
