#include "login.h"
#include "ui_login.h"

#include "Unit12.h"
#include "dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

TForm1::TForm1(TDataModule12 &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm1>()), m_dm(dm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    // A typed name is never added to the list by Enter; Enter accepts it.
    ui->cbb1->setInsertPolicy(QComboBox::NoInsert);
    // Names are told apart by letter case: leaving the field must not turn a
    // typed "math" into the listed "Math".
    if (QCompleter *completer = ui->cbb1->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    ui->cbb1->installEventFilter(this);
    if (ui->cbb1->lineEdit())
        ui->cbb1->lineEdit()->installEventFilter(this);
    // Enter reaches the button only through the combo box, never twice.
    ui->spSkinButton1->setAutoDefault(false);
    ui->spSkinButton1->setDefault(false);

    connect(ui->spSkinButton1, &QPushButton::clicked, this, &TForm1::spSkinButton1Click);

    ui->cbb1->setFocus();
    tk::guarded(this, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    m_dm.forEachSubject([this](const QString &name) {
        if (!listfind(name))
            ui->cbb1->addItem(name);
    });
    if (ui->cbb1->count() > 0)
        ui->cbb1->setCurrentIndex(0);
}

bool TForm1::listfind(const QString &name) const
{
    for (int i = 0; i < ui->cbb1->count(); ++i)
        if (ui->cbb1->itemText(i) == name)
            return true;
    return false;
}

void TForm1::spSkinButton1Click()
{
    tk::guarded(this, [this] {
        const QString subject = ui->cbb1->currentText(); // as typed: a name of blanks is a name
        if (subject.isEmpty()) {
            tk::showMessage(this, QStringLiteral("请选择题库..."));
            return;
        }
        if (!m_dm.subjectExists(subject)) {
            if (!tk::askYesNo(this, subject + QStringLiteral("的题库不存在,是否创建!")))
                return;
            m_dm.createSubject(subject);
        }
        m_idstr = subject;
        accept();
    });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the subject field presses "确 定", messages included.
    if (event->type() == QEvent::KeyPress
        && (watched == ui->cbb1 || watched == ui->cbb1->lineEdit())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !ui->cbb1->view()->isVisible()) {
            spSkinButton1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // No cancel: Esc does not close the chooser. Closing the window does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
