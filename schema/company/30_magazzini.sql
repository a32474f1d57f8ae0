-- Warehouses; the user's current one is the user parameter "MagazzinoCorrente".

CREATE TABLE MAGAZZINI (
  CODICE INTEGER NOT NULL,
  DESCRIZIONE VARCHAR(40),
  CONSTRAINT PK_MAGAZZINI PRIMARY KEY (CODICE)
);
