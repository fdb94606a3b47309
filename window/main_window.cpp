#include "main_window.h"

#include "font_substitutes.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QWidget(parent), OpenDialog1(new TOpenDialog(this)) {
    // The design names Windows faces; map them before any font of the design is resolved.
    InstallFontSubstitutes();
    setupUi(this);
    // Where the frame's top-left corner stands at start; uic keeps only the size of a window.
    move(210, 259);

    Label1->setText(QStringLiteral("Выберите файлы для переименования:"));
    Label2->setText(QStringLiteral("Новое имя файла без расширения:"));
    Label4->setText(QStringLiteral("Что вы хотите сделать:"));
}
