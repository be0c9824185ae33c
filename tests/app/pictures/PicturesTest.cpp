// The pictures of Resource/ that the build renders, and the renderer's refusal of bad tables.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/ImageResource.h"

namespace {

// Builds the path from REELWRIGHT_BIN; if that variable is unset, the path is "/Resource/".
QString ResourceFolder() { return qEnvironmentVariable("REELWRIGHT_BIN") + QStringLiteral("/Resource/"); }

// Pixels at least half opaque, and how many of them are clearly coloured.
struct Ink {
    // Pixels whose alpha is 128 or more.
    int opaque = 0;
    // Opaque pixels whose HSV saturation is above 80.
    int coloured = 0;
};

// Converts to ARGB32 so every format reads with an alpha value. Pixels below half opacity are
// skipped; of the rest, any with saturation above 80 (on Qt's 0 to 255 scale) count as coloured. A
// pure grey has saturation 0, so it is never counted.
Ink Measure(const QImage& image) {
    Ink ink;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ++ink.opaque;
            if (c.hsvSaturation() > 80) ++ink.coloured;
        }
    }
    return ink;
}

struct RunResult {
    // Stays -1 when the renderer times out or crashes, because Render then returns a default
    // result.
    int exitCode = -1;
    QByteArray errors;
};

// Runs the picture renderer on a table with Qt's offscreen platform, so no display is needed. The
// theme folder, the folder for own drawings and the output folder are passed on the command line.
// It waits up to 60 seconds and returns the exit code and everything written to standard error.
RunResult Render(const QString& table, const QString& ownDir, const QString& outDir) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(REELWRIGHT_RENDER_PICTURES),
                  {"--table", table, "--adwaita", QStringLiteral(REELWRIGHT_ADWAITA_DIR), "--own", ownDir,
                   "--out", outDir});
    // A timeout or crash gives exit code -1 and no errors, so callers that expect 0 or 1 fail.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardError()};
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void everyPictureTheWindowsLoadIsDrawn_data();
    void everyPictureTheWindowsLoadIsDrawn();
    void unavailableBrowsersAreGrey_data();
    void unavailableBrowsersAreGrey();
    void badTablesWriteNothing_data();
    void badTablesWriteNothing();
    void renderingAgainReplacesThePictures();
};

// One row for each name in kSharedImageNames, plus Logo.png.
void PicturesTest::everyPictureTheWindowsLoadIsDrawn_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : app::kSharedImageNames) QTest::newRow(name) << QString::fromLatin1(name);
    QTest::newRow("Logo.png") << QStringLiteral("Logo.png");
}

void PicturesTest::everyPictureTheWindowsLoadIsDrawn() {
    QFETCH(QString, name);
    const QImage image(ResourceFolder() + name);
    QVERIFY2(!image.isNull(), qPrintable(ResourceFolder() + name));
    QVERIFY(image.hasAlphaChannel());
    // Something is drawn, and not merely a filled square.
    const Ink ink = Measure(image);
    // More than a twentieth of the pixels must be opaque, but not all of them. For a 24 x 24
    // picture that means between 29 and 575 opaque pixels, which rules out both an empty picture
    // and a filled square.
    QVERIFY2(ink.opaque > image.width() * image.height() / 20, qPrintable(name));
    QVERIFY2(ink.opaque < image.width() * image.height(), qPrintable(name));
}

// Each browser has a coloured badge "<name>.png" and a greyed one "<name>2.png".
void PicturesTest::unavailableBrowsersAreGrey_data() {
    QTest::addColumn<QString>("browser");
    for (const char* browser : {"IE", "Opera", "FireFox", "Chrome", "Safari"}) {
        QTest::newRow(browser) << QString::fromLatin1(browser);
    }
}

void PicturesTest::unavailableBrowsersAreGrey() {
    QFETCH(QString, browser);
    const QImage coloured(ResourceFolder() + browser + QStringLiteral(".png"));
    const QImage grey(ResourceFolder() + browser + QStringLiteral("2.png"));
    QVERIFY(!coloured.isNull() && !grey.isNull());
    QCOMPARE(grey.size(), coloured.size());
    const Ink colouredInk = Measure(coloured);
    const Ink greyInk = Measure(grey);
    // More than half of the coloured badge's opaque pixels must be coloured, while the grey badge
    // may have none at all.
    QVERIFY(colouredInk.coloured > colouredInk.opaque / 2);
    QCOMPARE(greyInk.coloured, 0);
    // The same badge: the same shape.
    QVERIFY(qAbs(greyInk.opaque - colouredInk.opaque) <= colouredInk.opaque / 50);
}

void PicturesTest::badTablesWriteNothing_data() {
    // Each row gives a bad table line (picture name, source, size, colour column) and a fragment
    // its error message must contain.
    QTest::addColumn<QByteArray>("badLine");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("missing own drawing") << QByteArray("B.png own:nowhere.svg 24 -")
                                         << QByteArray("missing source svg");
    QTest::newRow("missing theme icon")
        << QByteArray("B.png adwaita:actions/no-such-icon-symbolic.svg 24 -") << QByteArray("no-such-icon");
    QTest::newRow("not a drawing") << QByteArray("B.png own:broken.svg 24 -") << QByteArray("broken.svg");
    QTest::newRow("source outside the folders") << QByteArray("B.png own:../good.svg 24 -")
                                                << QByteArray("bad source");
    QTest::newRow("bad size") << QByteArray("B.png own:good.svg 0x24 -") << QByteArray("bad size");
    QTest::newRow("bad colour") << QByteArray("B.png own:good.svg 24 tint=red") << QByteArray("bad colour");
    QTest::newRow("no color attribute") << QByteArray("B.png own:good.svg 24 current=#808080")
                                        << QByteArray("no color attribute");
    // A.png is already listed on the good line, so listing it again is refused.
    QTest::newRow("name twice") << QByteArray("A.png own:good.svg 24 -") << QByteArray("listed twice");
    // The colour column is left out, so the line has only three columns.
    QTest::newRow("missing column") << QByteArray("B.png own:good.svg 24") << QByteArray("expected");
}

void PicturesTest::badTablesWriteNothing() {
    QFETCH(QByteArray, badLine);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFile(dir.filePath("good.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
                      "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#2e3436\"/></svg>"));
    // The document is cut off inside an element, so it cannot be parsed as a drawing.
    QVERIFY(WriteFile(dir.filePath("broken.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"));
    QVERIFY(WriteFile(dir.filePath("table.txt"), "# a good picture, then a bad line\nA.png own:good.svg 24 -\n" +
                                                     badLine + "\n"));
    const RunResult result = Render(dir.filePath("table.txt"), dir.path(), dir.filePath("out"));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains("table.txt:3") && result.errors.contains(message), result.errors.constData());
    QVERIFY(!QFile::exists(dir.filePath("out/A.png")));
}

// Renders one red circle three ways: into 20 x 10, into 20 with the current colour set to blue,
// and into 20 with a green tint. Two runs into the same folder must both succeed.
void PicturesTest::renderingAgainReplacesThePictures() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFile(dir.filePath("dot.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" color=\"#ff0000\">"
                      "<circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"currentColor\"/></svg>"));
    QVERIFY(WriteFile(dir.filePath("table.txt"),
                      "Dot.png own:dot.svg 20x10 -\nBlue.png own:dot.svg 20 current=#0000ff\n"
                      "Green.png own:dot.svg 20 tint=#00ff00\n"));
    for (int run = 0; run < 2; ++run) {
        const RunResult result = Render(dir.filePath("table.txt"), dir.path(), dir.filePath("out"));
        QVERIFY2(result.exitCode == 0, result.errors.constData());
    }
    const QImage dot(dir.filePath("out/Dot.png"));
    // A "WxH" size gives exactly that size. The 16 unit drawing is scaled to the 10 pixel height,
    // so the circle runs from x = 6.25 to 13.75, which leaves x = 1 transparent.
    QCOMPARE(dot.size(), QSize(20, 10));
    // Scaled to fit and centred: the circle's centre is the picture's.
    QCOMPARE(dot.pixelColor(10, 5), QColor(255, 0, 0));
    QCOMPARE(dot.pixelColor(1, 5).alpha(), 0);
    // "current=" replaces the colour the drawing's currentColor fill takes.
    QCOMPARE(QImage(dir.filePath("out/Blue.png")).pixelColor(10, 10), QColor(0, 0, 255));
    QCOMPARE(QImage(dir.filePath("out/Green.png")).pixelColor(10, 10), QColor(0, 255, 0));
    // The tint recolours drawn pixels only: the corner lies outside the circle (radius 7.5 at 20
    // pixels) and stays transparent.
    QCOMPARE(QImage(dir.filePath("out/Green.png")).pixelColor(0, 0).alpha(), 0);
}

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
