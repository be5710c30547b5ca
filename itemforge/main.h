#pragma once

#include <QMainWindow>
#include <memory>

class TDataModule12;
namespace Ui {
class TForm11;
}

class TForm11 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm11(TDataModule12 &dm, QWidget *parent = nullptr);
    ~TForm11() override;

    void FormCreate();
    bool terminationRequested() const { return m_terminate; }

private:
    std::unique_ptr<Ui::TForm11> ui;
    TDataModule12 &m_dm;
    bool m_terminate = false;
};
