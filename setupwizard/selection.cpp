/*
 * Answers the selection page's questions without any window: row names and codes for the two
 * languages, the instruction text, the licence and privacy texts read from the program's
 * resources, the file names of the companion documents, and whether Next may show. Index 1 selects
 * English throughout and other indexes fall back to Italian, except for the instruction, where
 * only index 0 is Italian.
 */
#include "selection.h"

#include <QFile>

namespace wizard {

namespace {

bool english(int languageIndex)
{
    // Only 1 counts as English, so -1 from an empty box gives the Italian files.
    return languageIndex == 1;
}

// The documents are compiled into the program; a missing one is a build fault, shown as empty text.
QString documentText(const QString &name)
{
    // Reads from the Qt resource tree under :/documents/ and decodes the bytes as UTF-8.
    QFile file(QStringLiteral(":/documents/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString languageRowName(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("Italiano");
    case 1:
        return QStringLiteral("English");
    default:
        return QString();
    }
}

QString siglaLinguaFor(int languageIndex)
{
    return english(languageIndex) ? QStringLiteral("En") : QStringLiteral("It");
}

QString instructionFor(int languageIndex)
{
    if (languageIndex == 0)
        return QStringLiteral("Leggere ed accettare il contratto di licenza d'uso (EULA) e l'informativa sul "
                              "trattamento dei dati personali (Privacy), per procedere con l'installazione.");
    return QStringLiteral("Read and accept the license agreement (EULA) and the information on the processing of "
                          "personal data (Privacy), to proceed with the installation.");
}

QString licenceProductTitle()
{
    return QStringLiteral("Lumaro WPs management");
}

QString licenceTextFor(int languageIndex, const QString &variantName)
{
    QString text =
        documentText(english(languageIndex) ? QStringLiteral("licence_en.txt") : QStringLiteral("licenza_it.txt"));
    // The match ignores case, so "LUMARO WPS MANAGEMENT" and "Lumaro WPs management" both become
    // the variant name, for example "Pro".
    text.replace(licenceProductTitle(), variantName, Qt::CaseInsensitive);
    return text;
}

QString privacyTextFor(int languageIndex)
{
    return documentText(english(languageIndex) ? QStringLiteral("privacy_en.txt") : QStringLiteral("privacy_it.txt"));
}

QString licenceDocumentFor(int languageIndex)
{
    return english(languageIndex) ? QStringLiteral("EULALumaro_en.rtf") : QStringLiteral("EULALumaro_it.rtf");
}

QString privacyDocumentFor(int languageIndex)
{
    return english(languageIndex) ? QStringLiteral("GDPR_ORN_en.rtf") : QStringLiteral("GDPR_ORN_it.rtf");
}

bool licenceAcceptanceStands(const QString &acceptedText, const QString &newText)
{
    // An exact comparison: any difference, letter case included, withdraws the acceptance.
    return acceptedText == newText;
}

bool nextAllowed(bool licenceAccepted, bool privacyAccepted, bool variantSelected)
{
    return licenceAccepted && privacyAccepted && variantSelected;
}

} // namespace wizard
