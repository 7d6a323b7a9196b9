#pragma once
// The about box of the Help menu: the program's title, its build date, credits and licence notes.
#include <QDialog>

#include <memory>

class Ui_CAboutDlg;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;

    // The build date the program was made with ("yyyy-MM-dd", set at configure time).
    static QString buildDate();

private:
    std::unique_ptr<Ui_CAboutDlg> ui;
};
