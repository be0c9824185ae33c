/*
 * Builds a read-only form showing the open movie's file, its source width and height, and its
 * frame rate, with a single default OK button.
 */
#include "app/FlashInfo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/Functions.h"

namespace app {

TfrmFlashInfo::TfrmFlashInfo(QWidget* owner, const TaskInfo& task) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFlashInfo"));
    setWindowTitle(tr("Shockwave Flash Object Information"));
    auto* form = new QFormLayout(this);
    // Each value is shown in a read-only line edit so it can be selected and copied. Moving the
    // cursor to 0 shows the start of a long path rather than its end.
    auto field = [this](const QString& text, const char* name) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setCursorPosition(0);
        return edit;
    };
    form->addRow(tr("File:"), field(FromField(task.m_FlashFile), "Edit1"));
    form->addRow(tr("Dimension:"),
                 field(QStringLiteral("%1 * %2").arg(task.m_SrcWidth).arg(task.m_SrcHeight), "Edit2"));
    form->addRow(tr("Frame Rate:"),
                 field(tr("%1 Frames per second").arg(task.m_SrcFrameRate), "Edit3"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);
    // The size is fixed at construction; the form still lays the rows out inside it.
    resize(495, 177);
}

}  // namespace app
