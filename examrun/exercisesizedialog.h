#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class Tdm;
namespace Ui {
class Tfrmconfig;
}

// The exercise-size setting: shows the stored size and the subject's
// question count, stores the typed text on "保存设置". However it closes, the
// typed text must then be a number of at least 1; otherwise the close is
// refused with the error shown and the window stays open.
class Tfrmconfig : public QDialog
{
    Q_OBJECT

public:
    Tfrmconfig(Tdm &dm, const QString &subject, QWidget *parent = nullptr);
    ~Tfrmconfig() override;

    // The size the window closed with; empty while it is open.
    std::optional<qint32> size() const { return m_size; }

    void FormCreate();
    // Puts the stored text into Edit1, creating config.ini with "30" when
    // it is missing. Throws tk::Error when the file cannot be written.
    void iniload();
    void spSkinButton1Click();
    // The close step: converts Edit1's text. Throws tk::Error (the window
    // then stays open).
    void FormClose();

    void done(int result) override;

private:
    std::unique_ptr<Ui::Tfrmconfig> ui;
    Tdm &m_dm;
    QString m_subject;
    std::optional<qint32> m_size;
};
