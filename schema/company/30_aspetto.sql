-- Outward appearance of goods, offered by the transport lists.

CREATE TABLE ASPETTO (
  DESCRIZIONE VARCHAR(40) NOT NULL,
  CONSTRAINT PK_ASPETTO PRIMARY KEY (DESCRIZIONE)
);
