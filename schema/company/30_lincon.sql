-- Contact lines of the contacts library; 'SEGNALAZIONI' is the line of
-- the due-date reminders.

CREATE TABLE LINCON (
  CODICE VARCHAR(10) NOT NULL,
  DESCRIZIONE VARCHAR(40),
  COLORE INTEGER,
  CONSTRAINT PK_LINCON PRIMARY KEY (CODICE)
);
