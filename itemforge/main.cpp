#include "main.h"
#include "ui_main.h"

#include "Unit12.h"

TForm11::TForm11(TDataModule12 &dm, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm11>()), m_dm(dm)
{
    ui->setupUi(this);
}

TForm11::~TForm11() = default;

void TForm11::FormCreate()
{
}
