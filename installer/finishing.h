#pragma once
// The steps after the last package: the branding folder "main_inf/IconSC" goes into the main
// application's bundle, and a desktop link named by its "title.txt" points at the bundle.

#include <QString>

namespace installer {

// "main_inf/IconSC", "main_inf/kr_interface.app" of an installation folder.
QString brandingFolder(const QString &installationFolder);
QString mainApplicationBundle(const QString &installationFolder);

// Copies every item of the branding folder into the bundle: "PkgInfo" (any letter case) into
// "Contents", everything else into "Contents/Resources", each replacing what was there; "App.icns"
// also at the bundle's top level. Returns false, touching nothing, without branding folder or bundle.
bool brandMainApplication(const QString &installationFolder);

// The desktop link the installation asks for, or why there is none.
struct DesktopLinkPlan {
    bool make = false;
    bool replacesLink = false; // an earlier symbolic link of that name goes first
    QString target;            // command-line form of the bundle
    QString link;              // command-line form of the link: the desktop folder and the title
    QString reason;            // why no link is made
};

// The link named by the first line of "title.txt" in the branding folder. None without branding
// folder, "title.txt" or bundle, for a title of 3 characters or fewer, for a title that is no plain
// name (it must stay in the desktop folder), and when the desktop already holds an item of that
// name that is not a symbolic link (a link to a folder would otherwise receive the new link).
DesktopLinkPlan desktopLinkPlan(const QString &installationFolder, const QString &desktopFolder);

// Carries out the plan with the system's "ln -s"; true when the link exists afterwards.
bool makeDesktopLink(const DesktopLinkPlan &plan);

} // namespace installer
