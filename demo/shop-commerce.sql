-- A dozen web orders of the demo shop, started in the last days.
INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente, TestoMail) VALUES
  (501, 1001, 'INVIATO', NOW() - INTERVAL 50 HOUR, 'mrossi', '<p>Ordine web</p>Note:<br/>Consegna in mattinata'),
  (502, 1002, 'INVIATO', NOW() - INTERVAL 47 HOUR, 'nicolo.colori', NULL),
  (503, 1003, 'INVIATO', NOW() - INTERVAL 40 HOUR, 'dangelo.edil', 'Note:<br/>Cantiere di Sant''Agata, chiedere di Nicolò'),
  (504, 1004, 'INVIATO', NOW() - INTERVAL 33 HOUR, 'coop.valdaosta', NULL),
  (505, 1005, 'INVIATO', NOW() - INTERVAL 30 HOUR, 'mrossi', NULL),
  (506, 1006, 'INVIATO', NOW() - INTERVAL 26 HOUR, 'sconosciuto.web', 'Note:<br/>Cliente nuovo, fattura a parte'),
  (507, 1007, 'INVIATO', NOW() - INTERVAL 20 HOUR, 'nicolo.colori', NULL),
  (508, 1008, 'INVIATO', NOW() - INTERVAL 15 HOUR, 'dangelo.edil', NULL),
  (509, 1009, 'INVIATO', NOW() - INTERVAL 10 HOUR, 'coop.valdaosta', NULL),
  (510, 1010, 'INVIATO', NOW() - INTERVAL 6 HOUR, 'mrossi', NULL),
  (511, 1011, 'INVIATO', NOW() - INTERVAL 3 HOUR, 'nicolo.colori', NULL),
  (512, 1012, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'dangelo.edil', NULL);
UPDATE ordini SET Omaggio = 'GADGET' WHERE IdSessione = 503;
UPDATE ordini SET voucher = 'BENVENUTO10' WHERE IdSessione = 505;

INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, Sconto1, PrezzoNetto, PrezzoListino, Disp) VALUES
  (501, 1, 'VITI-M6', 10, 0, 4.90, 4.90, 120),
  (501, 1, 'DADI-M6', 10, 0, 3.20, 3.20, 80),
  (502, 1, 'SMALTO-1L', 6, 10, 13.05, 14.50, 30),
  (503, 1, 'TRAP-18V', 2, 5, 80.75, 85.00, 4),
  (503, 1, 'VITI-M6', 5, 0, 4.90, 4.90, 120),
  (504, 1, 'SEMI-POM', 40, 0, 2.10, 2.10, 500),
  (505, 1, 'TRAP-18V', 1, 0, 85.00, 85.00, 4),
  (506, 1, 'SMALTO-1L', 2, 0, 14.50, 14.50, 30),
  (507, 1, 'SMALTO-1L', 12, 15, 12.33, 14.50, 30),
  (507, 1, 'DADI-M6', 4, 0, 3.20, 3.20, 80),
  (508, 1, 'VITI-M6', 20, 10, 4.41, 4.90, 120),
  (509, 1, 'SEMI-POM', 25, 0, 2.10, 2.10, 500),
  (510, 1, 'DADI-M6', 3, 0, 3.20, 3.20, 80),
  (511, 1, 'TRAP-18V', 1, 5, 80.75, 85.00, 4),
  (512, 1, 'SMALTO-1L', 3, 0, 14.50, 14.50, 30),
  (512, 1, 'VITI-M6', 2, 0, 4.90, 4.90, 120);
