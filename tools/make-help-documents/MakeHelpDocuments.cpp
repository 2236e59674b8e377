// Writes the help documents the Help menu opens, "Velmora Help.pdf" and "Velmora Quick
// Start.pdf", from the Markdown texts beside this file.
//   make-help-documents OUTDIR
// PDF files carry their creation time, so a regenerated document never equals the committed
// one byte for byte; the texts here are what to review.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

bool write(const QString &textFile, const QString &title, const QString &folder)
{
    QFile text(QStringLiteral(HELP_TEXTS) + QLatin1Char('/') + textFile);
    if (!text.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make-help-documents: cannot read %s\n", qPrintable(text.fileName()));
        return false;
    }
    const QString path = folder + QLatin1Char('/') + title + QStringLiteral(".pdf");
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Velmora"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20)));
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    document.setMarkdown(QString::fromUtf8(text.readAll()));
    document.print(&writer);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "make-help-documents: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make-help-documents OUTDIR\n");
        return 2;
    }
    const QString folder = arguments.at(1);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-help-documents: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const bool help = write(QStringLiteral("help.md"), QStringLiteral("Velmora Help"), folder);
    const bool start
        = write(QStringLiteral("quick-start.md"), QStringLiteral("Velmora Quick Start"), folder);
    return help && start ? 0 : 1;
}
