#include "examrunlogin.h"
#include "ui_examrunlogin.h"

#include "datam.h"
#include "dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

Tfrmlogin::Tfrmlogin(Tdm &dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmlogin>()), m_dm(dm)
{
    ui->setupUi(this);
    // A title but no caption buttons; the window system's close command
    // still closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(358, 232);

    // Enter in the name box logs in; Enter in the subject box does nothing
    // special, so the dialog must have no default button either.
    ui->cbb2->installEventFilter(this);
    ui->cbb2->lineEdit()->installEventFilter(this);
    ui->cbb1->installEventFilter(this);
    ui->cbb1->lineEdit()->installEventFilter(this);

    connect(ui->spSkinButton1, &QPushButton::clicked, this, &Tfrmlogin::spSkinButton1Click);

    FormCreate();
}

Tfrmlogin::~Tfrmlogin() = default;

void Tfrmlogin::FormCreate()
{
    tk::guarded(this, [&] {
        m_dm.forEachSubject([&](const QString &subject) { ui->cbb1->addItem(subject); });
        if (ui->cbb1->count() > 0)
            ui->cbb1->setCurrentIndex(0);
        ui->cbb2->addItems(m_dm.studentNames());
        if (ui->cbb2->count() > 0)
            ui->cbb2->setCurrentIndex(0);
    });
}

void Tfrmlogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->cbb2->setFocus(Qt::OtherFocusReason);
}

bool Tfrmlogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->cbb2 || watched == ui->cbb2->lineEdit())
                cbb2KeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmlogin::cbb2KeyPress()
{
    spSkinButton1Click();
}

void Tfrmlogin::spSkinButton1Click()
{
    tk::guarded(this, [&] {
        const QString subject = ui->cbb1->currentText();
        const QString name = ui->cbb2->currentText();
        if (subject.isEmpty()) {
            tk::showMessage(this, QStringLiteral("请选择题库!"));
            return;
        }
        if (name.isEmpty()) {
            tk::showMessage(this, QStringLiteral("请输入学生姓名!"));
            return;
        }
        m_subject = subject;
        m_name = name;
        accept();
    });
}
