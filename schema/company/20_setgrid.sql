-- Grid settings per user and project (title colours, search while typing,
-- search on any column). The module only reads it.

CREATE TABLE SETGRID (
  CodiceUtente INTEGER NOT NULL,
  CodiceProgetto INTEGER NOT NULL,
  ColoreRecordSelez INTEGER,
  ColoreCampiIndic INTEGER,
  ColoreCampoOrd INTEGER,
  AbilitaTimerRic INTEGER,
  AbilitaRicF5Sempre INTEGER,
  CONSTRAINT PK_SETGRID PRIMARY KEY (CodiceUtente, CodiceProgetto)
);
