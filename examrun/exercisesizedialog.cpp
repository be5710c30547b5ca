#include "config.h"
#include "ui_config.h"

#include "datam.h"
#include "dialogs.h"
#include "sizesetting.h"
#include "textrules.h"

#include <QPushButton>

Tfrmconfig::Tfrmconfig(Tdm &dm, const QString &subject, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfrmconfig>()), m_dm(dm), m_subject(subject)
{
    ui->setupUi(this);
    // A title but no caption buttons; the window system's close command
    // still closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(320, 200);
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &Tfrmconfig::spSkinButton1Click);
    FormCreate();
}

Tfrmconfig::~Tfrmconfig() = default;

void Tfrmconfig::FormCreate()
{
    // A file that cannot be written leaves "30" in the edit and skips the count.
    if (!tk::guarded(this, [&] { iniload(); }))
        return;
    tk::guarded(this, [&] {
        const QString count = m_dm.questionCount(m_subject);
        ui->Label3->setText(QStringLiteral("当前题库总题目: ") + count);
    });
}

void Tfrmconfig::iniload()
{
    const tk::SizeSetting setting(m_dm.programDir());
    if (setting.exists()) {
        ui->Edit1->setText(setting.read());
        return;
    }
    ui->Edit1->setText(QString::number(tk::SizeSetting::defaultSize));
    setting.write(ui->Edit1->text());
}

void Tfrmconfig::spSkinButton1Click()
{
    const bool written = tk::guarded(this, [&] {
        tk::SizeSetting(m_dm.programDir()).write(ui->Edit1->text());
    });
    if (written)
        close();
}

void Tfrmconfig::FormClose()
{
    const QString text = ui->Edit1->text();
    const std::optional<qint32> number = tk::toInt32(text);
    if (!number)
        throw tk::Error(tk::notAnIntegerMessage(text));
    if (*number < 1)
        throw tk::Error(QStringLiteral("题目数必须大于 0: '%1'").arg(text));
    m_size = number;
}

void Tfrmconfig::done(int result)
{
    if (!tk::guarded(this, [&] { FormClose(); }))
        return;
    QDialog::done(result);
}
