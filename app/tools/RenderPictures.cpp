// RenderPictures: the build's host tool that turns SVG drawings into the PNG pictures of the
// application's resource folder.
//
//   RenderPictures --table TABLE --adwaita DIR --own DIR --out DIR [--sheet FILE]
//   RenderPictures --single SOURCE SIZE OUT --adwaita DIR --own DIR
//
// TABLE has one picture a line: output name, source, size, colour; blank lines and lines whose
// first non-blank character is '#' are skipped. A source is "adwaita:<path>" (below the icon
// theme's folder) or "own:<path>" (below our own drawings). A size is N (square) or WxH; the
// drawing is scaled to fit and centred. The colour is one of
//   -                as drawn;
//   tint=#rrggbb     every painted pixel takes the colour and keeps its coverage (one-colour
//                    symbolic icons);
//   current=#rrggbb  the drawing's `color` attribute on its <svg> element (what currentColor
//                    paints) is replaced.
// Every problem (unreadable table, missing or invalid source, bad size or colour, duplicate
// name, unwritable output) is reported with the table's line and fails the run with exit code
// 1; no picture is written then. Outputs are replaced atomically, so running again is harmless.
// --sheet also writes a contact sheet of every picture (on light and on dark ground, twice the
// size) for looking at them.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

namespace {

struct Picture {
    QString where;  // "TABLE:LINE" for messages
    QString name;
    QString source;
    QSize size;
    enum class Colour { AsDrawn, Tint, Current } mode = Colour::AsDrawn;
    QColor colour;
};

struct Folders {
    QString adwaita;
    QString own;
};

void Fail(const QString& where, const QString& message) {
    std::fprintf(stderr, "RenderPictures: %s: %s\n", qPrintable(where), qPrintable(message));
}

std::optional<QSize> ParseSize(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})(?:x(\\d{1,4}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const int w = match.captured(1).toInt();
    const int h = match.captured(2).isEmpty() ? w : match.captured(2).toInt();
    if (w < 1 || h < 1 || w > 2048 || h > 2048) return std::nullopt;
    return QSize(w, h);
}

bool ParseColour(const QString& text, Picture* picture) {
    static const QRegularExpression pattern(
        QStringLiteral("^(tint|current)=(#[0-9a-fA-F]{6})$"));
    if (text == QLatin1String("-")) {
        picture->mode = Picture::Colour::AsDrawn;
        return true;
    }
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return false;
    picture->mode = match.captured(1) == QLatin1String("tint") ? Picture::Colour::Tint
                                                               : Picture::Colour::Current;
    picture->colour = QColor(match.captured(2));
    return true;
}

std::optional<QString> ResolveSource(const QString& source, const Folders& folders) {
    static const QRegularExpression pattern(QStringLiteral("^(adwaita|own):([A-Za-z0-9_./+-]+\\.svg)$"));
    const QRegularExpressionMatch match = pattern.match(source);
    if (!match.hasMatch() || match.captured(2).contains(QLatin1String(".."))) return std::nullopt;
    const QString& root = match.captured(1) == QLatin1String("adwaita") ? folders.adwaita : folders.own;
    return QDir(root).filePath(match.captured(2));
}

bool ReadTable(const QString& path, std::vector<Picture>* pictures) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Fail(path, QStringLiteral("cannot read the table"));
        return false;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression pngName(QStringLiteral("^[A-Za-z0-9_.+-]+\\.png$"));
    std::set<QString> names;
    bool ok = true;
    int lineNumber = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        ++lineNumber;
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(blanks);
        Picture picture;
        picture.where = QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(lineNumber);
        if (fields.size() != 4) {
            Fail(picture.where, QStringLiteral("expected: name source size colour"));
            ok = false;
            continue;
        }
        picture.name = fields[0];
        picture.source = fields[1];
        if (!pngName.match(picture.name).hasMatch()) {
            Fail(picture.where, QStringLiteral("bad output name \"%1\"").arg(picture.name));
            ok = false;
        } else if (!names.insert(picture.name).second) {
            Fail(picture.where, QStringLiteral("\"%1\" is listed twice").arg(picture.name));
            ok = false;
        }
        const std::optional<QSize> size = ParseSize(fields[2]);
        if (!size) {
            Fail(picture.where, QStringLiteral("bad size \"%1\"").arg(fields[2]));
            ok = false;
        } else {
            picture.size = *size;
        }
        if (!ParseColour(fields[3], &picture)) {
            Fail(picture.where, QStringLiteral("bad colour \"%1\"").arg(fields[3]));
            ok = false;
        }
        pictures->push_back(picture);
    }
    if (pictures->empty() && ok) {
        Fail(path, QStringLiteral("the table lists no picture"));
        return false;
    }
    return ok;
}

// Draws one picture; an empty image (after a message) when its source is missing or unusable.
QImage Render(const Picture& picture, const Folders& folders) {
    const std::optional<QString> path = ResolveSource(picture.source, folders);
    if (!path) {
        Fail(picture.where, QStringLiteral("bad source \"%1\" (adwaita:PATH.svg or own:PATH.svg)")
                                .arg(picture.source));
        return {};
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(picture.where, QStringLiteral("missing source svg %1").arg(*path));
        return {};
    }
    QByteArray svg = file.readAll();
    if (picture.mode == Picture::Colour::Current) {
        static const QRegularExpression colorAttribute(
            QStringLiteral("(<svg\\b[^>]*\\scolor=\")([^\"]*)(\")"));
        const QString text = QString::fromUtf8(svg);
        const QRegularExpressionMatch match = colorAttribute.match(text);
        if (!match.hasMatch()) {
            Fail(picture.where, QStringLiteral("%1 has no color attribute on its svg element").arg(*path));
            return {};
        }
        svg = (text.left(match.capturedEnd(1)) + picture.colour.name() +
               text.mid(match.capturedStart(3)))
                  .toUtf8();
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        Fail(picture.where, QStringLiteral("%1 is not a drawing Qt SVG can read").arg(*path));
        return {};
    }

    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    QSizeF drawn = renderer.viewBoxF().size();
    if (drawn.isEmpty()) drawn = renderer.defaultSize();
    drawn.scale(QSizeF(picture.size), Qt::KeepAspectRatio);
    const QRectF target((picture.size.width() - drawn.width()) / 2.0,
                        (picture.size.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
    renderer.render(&painter, target);
    if (picture.mode == Picture::Colour::Tint) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), picture.colour);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool Write(const QImage& image, const QString& path, const QString& where) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        Fail(where, QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

// Every picture at twice its size in a grid, its name beneath, on light and on dark ground.
QImage ContactSheet(const std::vector<Picture>& pictures, const std::vector<QImage>& images) {
    constexpr int kCell = 150;
    constexpr int kColumns = 8;
    const int rows = int((pictures.size() + kColumns - 1) / kColumns);
    QImage sheet(kColumns * kCell, rows * kCell * 2, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf6, 0xf5, 0xf4));
    QPainter painter(&sheet);
    painter.fillRect(0, rows * kCell, sheet.width(), rows * kCell, QColor(0x24, 0x24, 0x24));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int half = 0; half < 2; ++half) {
        painter.setPen(half == 0 ? Qt::black : Qt::white);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const int x = int(i % kColumns) * kCell;
            const int y = half * rows * kCell + int(i / kColumns) * kCell;
            const QImage& image = images[i];
            QSize shown = image.size() * 2;
            if (shown.width() > kCell - 10 || shown.height() > kCell - 30) {
                shown.scale(kCell - 10, kCell - 30, Qt::KeepAspectRatio);
            }
            painter.drawImage(QRect(x + (kCell - shown.width()) / 2, y + 5 + (kCell - 30 - shown.height()) / 2,
                                    shown.width(), shown.height()),
                              image);
            painter.drawText(QRect(x, y + kCell - 25, kCell, 20), Qt::AlignCenter,
                             QStringLiteral("%1 %2x%3").arg(pictures[i].name).arg(image.width()).arg(image.height()));
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    // A build step has no session: Qt's note about the missing runtime folder is noise here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (type == QtFatalMsg) std::abort();
    });
    // Text in the drawings needs the font database; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    QString table, out, sheet;
    QStringList single;
    Folders folders;
    const QStringList args = application.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--table") && hasValue) {
            table = args[++i];
        } else if (arg == QLatin1String("--adwaita") && hasValue) {
            folders.adwaita = args[++i];
        } else if (arg == QLatin1String("--own") && hasValue) {
            folders.own = args[++i];
        } else if (arg == QLatin1String("--out") && hasValue) {
            out = args[++i];
        } else if (arg == QLatin1String("--sheet") && hasValue) {
            sheet = args[++i];
        } else if (arg == QLatin1String("--single") && i + 3 < args.size()) {
            single = args.mid(i + 1, 3);
            i += 3;
        } else {
            Fail(QStringLiteral("arguments"), QStringLiteral("unexpected \"%1\"").arg(arg));
            return 2;
        }
    }
    if (folders.adwaita.isEmpty() || folders.own.isEmpty() || (table.isEmpty() == single.isEmpty()) ||
        (!table.isEmpty() && out.isEmpty())) {
        std::fprintf(stderr,
                     "usage: RenderPictures --table TABLE --adwaita DIR --own DIR --out DIR [--sheet FILE]\n"
                     "       RenderPictures --single SOURCE SIZE OUT --adwaita DIR --own DIR\n");
        return 2;
    }

    if (!single.isEmpty()) {
        Picture picture;
        picture.where = single[0];
        picture.name = QFileInfo(single[2]).fileName();
        picture.source = single[0];
        const std::optional<QSize> size = ParseSize(single[1]);
        if (!size) {
            Fail(picture.where, QStringLiteral("bad size \"%1\"").arg(single[1]));
            return 1;
        }
        picture.size = *size;
        const QImage image = Render(picture, folders);
        return !image.isNull() && Write(image, single[2], picture.where) ? 0 : 1;
    }

    std::vector<Picture> pictures;
    if (!ReadTable(table, &pictures)) return 1;
    std::vector<QImage> images;
    bool ok = true;
    for (const Picture& picture : pictures) {
        images.push_back(Render(picture, folders));
        ok = ok && !images.back().isNull();
    }
    if (!ok) return 1;
    if (!QDir().mkpath(out)) {
        Fail(out, QStringLiteral("cannot make the folder"));
        return 1;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!Write(images[i], QDir(out).filePath(pictures[i].name), pictures[i].where)) return 1;
    }
    if (!sheet.isEmpty() && !Write(ContactSheet(pictures, images), sheet, sheet)) return 1;
    return 0;
}
