#pragma once
// Process-wide state of both programs. Every value lives for the whole run and is never saved.

#include <QString>
#include <QStringList>

// Path globals: the empty string stands for the folder that holds the running program's
// application bundle; anything else is an absolute path. Resolve with globals::resolve() before
// descending by child names.
extern QString AppPath;   // install_zr: installation folder; setupwizard: the distribution's "bin"
extern QString AppTemp;   // install_zr: base folder of downloads, equal to AppPath after start-up
extern QString DataPath;  // setupwizard: the distribution's "data" folder
extern QString SiglaLingua;    // current language code ("It", "En", or empty in install_zr)
extern bool TraduciALLDEBUG;   // translation fill mode; nothing switches it on in the product
extern bool Proxychange;       // install_zr: the user confirmed the proxy dialog

namespace globals {

// The folder a path global names: the bundle folder for the empty string, the path itself otherwise.
QString resolve(const QString &pathGlobal);

// A developer's build tree: the parent of bundleFolder when the lower-cased folder path contains
// "debug", the folder itself lacks `needed` and the parent has it; otherwise the empty string. A
// user's folder such as "Debugging/" that holds what the program needs stays where it is.
QString debugBuildParent(const QString &bundleFolder, const QString &needed);

// AppPath of install_zr for a program whose bundle lies in bundleFolder: empty, or the parent folder
// of a developer's build tree that holds the "language.sqlite" the build folder lacks.
QString installerAppPathFor(const QString &bundleFolder);

// Sets AppPath and AppTemp of install_zr from the running program's bundle folder.
void applyInstallerStartupRule();

struct WizardPaths {
    QString dataPath;            // absolute path of "data", empty when missing
    QString appPath;             // absolute path of "bin", empty when missing
    QStringList fatalMessages;   // in the order they are shown; empty when both folders exist
};

// The wizard's folders for a program whose bundle lies in bundleFolder: beside it, or beside its
// parent in a developer's build tree whose parent holds the "data" the build folder lacks.
WizardPaths wizardPathsFor(const QString &bundleFolder);

// Applies wizardPathsFor() to DataPath and AppPath. Returns the fatal messages (caller shows them
// and quits); the globals are set only for folders that exist.
QStringList applyWizardStartupRule();

// Host (host[:port]) of the update server: the build's value unless INSTALL_ZR_UPDATE_HOST is set.
QString updateServerHost();

// Host ([scheme://]host[:port]) and key of the translation service of the fill mode: the build's
// values unless INSTALL_ZR_TRANSLATE_HOST / INSTALL_ZR_TRANSLATE_KEY are set.
QString translateServiceHost();
QString translateServiceKey();

} // namespace globals
