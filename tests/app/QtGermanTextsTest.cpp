/*
 * Checks that installing Qt's German translation changes the texts of its message box and file
 * dialog even under an English default locale. The dialogs are built after the installation, since
 * they take their button texts when created. At the end the translator is removed and a new dialog
 * must be English again, which shows that the German came from the translator.
 */
#include "app/QtGermanTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Strips the "&" that marks a keyboard shortcut, so "&Save" compares as "Save". The order is that
// of the button box.
QStringList buttonTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const auto* box : dialog.findChildren<QDialogButtonBox*>())
        for (const QAbstractButton* button : box->buttons())
            texts << button->text().remove('&');
    return texts;
}

// Qt's standard dialogs speak German whatever the locale, as the program
// installs Qt's translation at start.
TEST(QtGermanTexts, StandardDialogsSpeakGerman)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator* translator = kl::installQtGermanTexts();
    ASSERT_NE(translator, nullptr);

    QMessageBox question(QMessageBox::Question, "Tremsil-Kontrollliste", "?",
                         QMessageBox::Save | QMessageBox::Cancel);
    EXPECT_EQ(question.button(QMessageBox::Save)->text(), "Speichern");
    EXPECT_EQ(question.button(QMessageBox::Cancel)->text(), "Abbrechen");

    QFileDialog save(nullptr, "Arbeitsmappe speichern");
    // A native dialog would not offer the child widgets that are searched below.
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(buttonTexts(save), (QStringList{"Speichern", "Abbrechen"}));
    const auto* lookIn = save.findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), "Suchen in:");
    // The question before a file is replaced.
    const char* const replace = "%1 already exists.\nDo you want to replace it?";
    // An untranslated text comes back unchanged, so any difference proves that a translation
    // exists without fixing its wording.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", replace), QString::fromLatin1(replace));

    // The translator is taken out of the application before it is deleted, and the default locale
    // is reset, so later tests start without either.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(QLocale::system());
    QMessageBox english(QMessageBox::Question, "t", "?", QMessageBox::Cancel);
    EXPECT_EQ(english.button(QMessageBox::Cancel)->text(), "Cancel");
}

} // namespace
