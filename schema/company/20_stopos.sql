-- Window positions per project (form), situation and user; the list grid
-- keeps the row of its search dialog here too (Info1 to Info4).

CREATE TABLE STOPOS1 (
  CodiceProgetto INTEGER NOT NULL,
  CodiceSituazione INTEGER NOT NULL,
  CodiceUtente INTEGER NOT NULL,
  PosX INTEGER,
  PosY INTEGER,
  DimX INTEGER,
  DimY INTEGER,
  Info1 INTEGER,
  Info2 INTEGER,
  Info3 INTEGER,
  Info4 INTEGER,
  CONSTRAINT PK_STOPOS1 PRIMARY KEY (CodiceProgetto, CodiceSituazione, CodiceUtente)
);
