/*
 * Checks the print settings object and its storage through the session hub. Setters turn any
 * negative number into -1, and saving followed by loading must bring back the URL, Ditta and
 * Operatore of the current user. Opzione lives only in memory and loads as 0.
 */
#include <gtest/gtest.h>

#include "session/TabXForm.h"
#include "session/VaziviVivPrintConf.h"
#include "support/TestDatabases.h"

namespace {

TEST(VaziviVivPrintConfTest, NegativeIntegersMeanNotSet)
{
    TVaziviVivPrintConf conf;
    EXPECT_EQ(conf.Operatore, 0);
    EXPECT_EQ(conf.Opzione, 0);
    const struct { int given, stored; } cases[] = {{-5, -1}, {-1, -1}, {0, 0}, {12, 12}};
    for (const auto& c : cases) {
        // The setters can be chained. Opzione gets one more than Operatore, so the row with -1
        // also tests 0 on the other field.
        EXPECT_EQ(conf.ImpostaOperatore(c.given).ImpostaOpzione(c.given + 1).Operatore, c.stored);
        EXPECT_EQ(conf.Opzione, TVaziviVivPrintConf::NormalizzaIntero(c.given + 1));
    }
}

using VaziviVivPrintStoreTest = BareSessionTest;

TEST_F(VaziviVivPrintStoreTest, SavesAndLoadsThePerUserSettings)
{
    TVaziviVivPrintConf conf;
    conf.URL = "http://127.0.0.1:8080/stampa";
    conf.Ditta = "Foto Rossi";
    conf.ImpostaOperatore(4).ImpostaOpzione(9);
    ASSERT_TRUE(SaveVaziviVivPrintConf(hub, conf));

    auto loaded = LoadVaziviVivPrintConf(hub);
    EXPECT_EQ(loaded->URL, conf.URL);
    EXPECT_EQ(loaded->Operatore, 4);
    EXPECT_EQ(loaded->Ditta, "Foto Rossi");
    EXPECT_EQ(loaded->Opzione, 0) << "the option is not stored";

    hub.SetUserPerNum(8);
    EXPECT_TRUE(LoadVaziviVivPrintConf(hub)->URL.isEmpty()) << "settings belong to their user";

    // Text that is empty or not a number loads as 0, like a new object, while a stored -5 loads as
    // -1, as it would through the setter.
    const struct { const char* stored; int operatore; } operators[] = {{"", 0}, {"abc", 0}, {"-5", -1}, {"17", 17}};
    for (const auto& o : operators) {
        ASSERT_TRUE(hub.SettaValoreTabX("DocF_VaziviVivPrint_Operatore", o.stored, true));
        EXPECT_EQ(LoadVaziviVivPrintConf(hub)->Operatore, o.operatore) << o.stored;
    }
}

TEST_F(VaziviVivPrintStoreTest, AFailedWriteIsReportedNotLost)
{
    TVaziviVivPrintConf conf;
    conf.URL = "http://127.0.0.1/" + QString(300, 'x'); // longer than the setting can hold
    conf.Ditta = "Foto Rossi";
    // The result is false if one setting fails, but Ditta is stored all the same, so a failed save
    // can leave part of the settings changed.
    EXPECT_FALSE(SaveVaziviVivPrintConf(hub, conf));
    auto loaded = LoadVaziviVivPrintConf(hub);
    EXPECT_TRUE(loaded->URL.isEmpty());
    EXPECT_EQ(loaded->Ditta, "Foto Rossi") << "the other settings are still written";
}

} // namespace
