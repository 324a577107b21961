-- Data for the T-SQL check: every statement of the catalogue finds rows, and
-- texts come in several letter cases and with trailing blanks, so that a
-- rendering that compares texts otherwise than SQL Server shows.
INSERT INTO listenart VALUES (1, 'Holzliste', 0), (2, 'brennholz ', NULL), (3, 'BRENNHOLZ', 0),
  (4, 'Alt', 1);
INSERT INTO personal (id_personal, vorname, name, plz, ort, strasse) VALUES
  (1, 'Anna', 'Forst', '12345', 'Eichstadt', 'Waldweg 1'),
  (2, 'Hans', 'Meier', NULL, NULL, NULL),
  (3, 'HANS', 'meier ', NULL, NULL, NULL),
  (4, 'Jörg', 'Öhler', NULL, NULL, NULL),
  (5, 'jörg', 'öhler', NULL, NULL, NULL);
INSERT INTO reltable VALUES (1, '2026'), (2, '2025 ');
INSERT INTO waldort VALUES
  (1, 'A', 'B', 'C', NULL, NULL, NULL),
  (2, 'a', 'b', 'c ', NULL, NULL, NULL),
  (3, '12', NULL, NULL, NULL, NULL, NULL),
  (4, 'Ä', 'x', '', 'd', 'e', 'f');
INSERT INTO nutzungsart VALUES (1, 'E', 'Endnutzung'), (2, 'V', 'Vornutzung'), (3, 'ä', 'Ästung');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, Reltable1, los, dsart,
                  id_waldort, ha, hs, gkl, ka, na, stk, kubatur, kubrm, kubatro, frei5, zustext5)
VALUES
  (1, '101', '2026-03-01', 1, 1, 1, '7', 1, 1, 'FI', 'nh', '2a', NULL, 'E', 4, 1.5, 2.0, 0.5, NULL, 'T'),
  (2, '101', '2026-03-01', 1, 1, 1, '7', 1, 2, 'fi', 'NH', '2A', '', 'e', 2, 2.0, 3.0, 1.0, NULL, 't '),
  (3, '101', '2026-03-01', 1, 1, 1, '7', 5, 1, 'KI', 'Nh', NULL, 'x', 'E', NULL, 4.0, 5.0, 2.0, '', 'T'),
  (4, '101', '2026-03-01', 1, 1, 1, '7', 1, 2, NULL, NULL, '3', NULL, 'V', 3, 8.0, 9.0, 3.0, NULL, NULL),
  (5, '101 ', '2026-03-01', 1, 1, 1, NULL, 2, 3, 'FI ', 'ze', '3', 'K', 'ä', 5, 16.0, 17.0, 4.0, NULL, NULL),
  (6, '101', '2026-03-01', 1, 1, 1, NULL, 2, 4, 'Fi', NULL, '4', NULL, 'Ä', 1, 32.0, 33.0, 5.0, NULL, NULL),
  (7, '102', '2026-05-10 10:30:00', 1, 4, 2, '1', 3, 4, 'BU', 'nh', '1', NULL, 'V', 7, 3.0, 4.0, 1.5, NULL, NULL),
  (8, '102', '2026-05-10 10:30:00', 1, 5, 2, '1', 4, 3, 'BU', NULL, '1', 'k', 'v ', 7, 5.0, 6.0, 2.5, NULL, NULL),
  (9, 'L3', '2025-06-01', 1, 1, 2, '2', 1, 1, 'EI', NULL, '2', NULL, NULL, 1, 1.0, 1.0, 1.0, NULL, NULL),
  (10, 'l3', '2025-06-01', 1, 1, 2, '2', 1, 1, 'EI', NULL, '2', NULL, NULL, 1, 1.0, 1.0, 1.0, NULL, NULL),
  (11, '900', '2026-04-01', 2, 1, 1, '1', 1, 1, NULL, NULL, NULL, NULL, NULL, 1, 1.0, 1.0, 1.0, NULL, NULL),
  (12, '901', '2026-04-02', 3, 2, 1, '1', 1, 1, NULL, NULL, NULL, NULL, NULL, 1, 1.0, 1.0, 1.0, NULL, NULL);
INSERT INTO listenkopf VALUES ('101', 0), ('102', NULL), ('L3 ', 5);
INSERT INTO logs_rech (id, id_log, r_kunde, a3_name, a3_kunde, a2_name, a2_kunde) VALUES
  (1, 1, 2, 'Säge Nord', 'K1', 'Bank', 'K2'),
  (2, 2, 3, 'SÄGE NORD ', 'k1', 'bank', 'K2 '),
  (3, 3, 4, NULL, NULL, NULL, NULL),
  (4, 7, 5, 'Säge Süd', 'K3', NULL, NULL);
INSERT INTO naturalvollzug VALUES (1, '101', 2, 'E', 5.0), (2, '101', 1, 'e', 7.0),
  (3, '101', 4, 'ä', 11.0), (4, '102', 3, 'V', 13.0);
INSERT INTO BUCHNR VALUES (1, 'Abschlagszahlung'), (2, 'Schlussrechnung');
INSERT INTO HEADERRECH VALUES
  (1, 'AR-1', 'A3', 10, 1), (2, 'ar-1', 'a3', 10, 1), (3, 'AR-2', 'A3', NULL, 1),
  (4, 'AR-3', 'A3', 10, 2), (5, 'BR-1', 'A2', 20, 1), (6, 'br-1 ', 'A2', 0, 1);
INSERT INTO NN_POSITIONEN VALUES
  (1, 'AR-1', 'A3', 1, 'K1', NULL), (2, 'ar-1', 'A3', 1, 'k1', NULL),
  (3, 'AR-2', 'A3', 1, 'K1', NULL), (4, 'AR-3', 'A3', 1, 'K1', NULL),
  (5, 'BR-1', 'A2', 1, 'K2', NULL), (6, 'BR-1 ', 'a2', 1, 'K2', NULL),
  (7, 'X', 'A3', 0, 'K9', 'ar-1'), (8, 'Y', 'A3', 0, 'K9', 'AR-2'), (9, 'Z', 'A2', 0, 'K9', 'br-1');
