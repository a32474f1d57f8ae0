// The print projects the forms name ship in the "Report" folder the build
// lays out beside the host, the program folder the README's steps use.

#include <QFile>
#include <gtest/gtest.h>

#include "platform/report/GridPrint.h"
#include "support/BuildLayout.h"

namespace {

struct ProgettoCase {
    const char* print; // the form and the print that names the project
    const char* project;
};

void PrintTo(const ProgettoCase& c, std::ostream* os)
{
    *os << c.print;
}

class ProgettiStampaTest : public ::testing::TestWithParam<ProgettoCase> { };

TEST_P(ProgettiStampaTest, TheProjectIsInTheBuildsReportFolderAndReads)
{
    QFile project(BuildFolder() + "/Report/" + GetParam().project);
    ASSERT_TRUE(project.open(QIODevice::ReadOnly)) << qPrintable(project.fileName());
    const auto root = report::ReadProject(project.readAll());
    const report::ProjectSection* description = root->Child("[Description]");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->Value("Units"), "SCM-Units");
}

INSTANTIATE_TEST_SUITE_P(Forms, ProgettiStampaTest,
    ::testing::Values(ProgettoCase{"primanota, Stampa partitario", "StPartitario.LST"},
        ProgettoCase{"scadenze, Stampa: elenco", "Scadenze.LST"},
        ProgettoCase{"scadenze, Stampa: elenco con note", "ScadenzeNote.LST"},
        ProgettoCase{"scadenze, Stampa: totali per data", "ScadenzeTotali.LST"},
        ProgettoCase{"scadenze, Stampa: bonifici", "ScadenzeBonifici.LST"}),
    [](const auto& info) { return QString(info.param.project).section('.', 0, 0).toStdString(); });

} // namespace
