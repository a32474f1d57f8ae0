/*
 * Checks how a shared library is named, loaded from the program folder and unloaded again. The
 * static helpers complete a file name and build the Italian error texts; each library object is
 * built from a name and then asked what came of it. A load that fails shows as a state with a
 * text, not as an exception.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "SiblingAbi.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "support/TestDatabases.h"
#include "buildfolders/BuildFolders.h"

namespace {

using SiblingLibraryTest = SiblingFolderTest;

TEST_F(SiblingLibraryTest, NamesWithoutExtensionAreCompleted)
{
    EXPECT_EQ(SiblingLibrary::FileNameFor("Vidazi"), "libVidazi.so");
    EXPECT_EQ(SiblingLibrary::FileNameFor("libAltro.so"), "libAltro.so");
    EXPECT_EQ(SiblingLibrary::MissingFileText("Zide"), "Non trovato il file Zide");
    EXPECT_EQ(SiblingLibrary::MissingFunctionText("ShowZide11FormD"), "Non trovata funzione ShowZide11FormD");
}

TEST_F(SiblingLibraryTest, LoadsFromTheProgramFolderAndFindsItsFunctions)
{
    SiblingLibrary library("Vidazi");
    ASSERT_TRUE(library.Loaded()) << library.LoadError().toStdString();
    EXPECT_NE(library.Resolve<SiblingCSVToXLSNum>("CSVToXLSNum"), nullptr);
    EXPECT_EQ(library.Resolve<SiblingCSVToXLSNum>("NonEsiste"), nullptr);
    QString error;
    EXPECT_TRUE(library.Unload(error));
    EXPECT_FALSE(library.Loaded());
    // The name that resolved before the unload now gives null, so callers get no pointer into a
    // library that is gone.
    EXPECT_EQ(library.Resolve<SiblingCSVToXLSNum>("CSVToXLSNum"), nullptr);
}

TEST_F(SiblingLibraryTest, OnlyBareNamesInTheProgramFolderAreLoaded)
{
    // libVidazi.so exists, but not under these names or elsewhere.
    const QString refused[] = {
        "",
        "Manca",
        BuildFolder() + "/libVidazi.so",
        "../" + QFileInfo(BuildFolder()).fileName() + "/libVidazi.so",
        "sub\\libVidazi.so",
        "..",
        "libc.so.6", // found by the system's search rules, not in the folder
    };
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        SiblingLibrary library(name);
        EXPECT_FALSE(library.Loaded());
        EXPECT_FALSE(library.LoadError().isEmpty());
    }
}

TEST_F(SiblingLibraryTest, AFileThatIsNoLibraryIsNotLoaded)
{
    // The program folder is set to where the fake file is written, so the load fails on the file's
    // content and not because nothing was found.
    SetProgramFolder(Path({}));
    QFile fake(Path("libFalsa.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not an ELF file");
    fake.close();
    SiblingLibrary library("Falsa");
    EXPECT_FALSE(library.Loaded());
    EXPECT_FALSE(library.LoadError().isEmpty());
}

} // namespace
