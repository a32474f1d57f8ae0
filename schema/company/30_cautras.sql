-- Transport reasons; the web settings keep one code as the reason of imported orders.

CREATE TABLE CAUTRAS (
  CODICE VARCHAR(10) NOT NULL,
  DESCRIZIONE VARCHAR(60),
  CONSTRAINT PK_CAUTRAS PRIMARY KEY (CODICE)
);
