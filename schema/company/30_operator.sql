-- Operators of the contacts library, keyed by the user number as text.

CREATE TABLE OPERATOR (
  CODICE VARCHAR(10) NOT NULL,
  DESCRIZIONE VARCHAR(60),
  CONSTRAINT PK_OPERATOR PRIMARY KEY (CODICE)
);
