-- Translations of the texts both programs pass through Scrivi.
-- sorgente holds the source text percent-encoded as one URL query component (letters, digits and
-- "-._~" stay as they are; everything else, the apostrophe included, becomes %XX).
-- The wizard's captions are written in Italian: "En" rows translate them, and "It" rows bring
-- them back when the user returns to Italiano after English. Apostrophes in translations are
-- stored as &#39;, which the reader turns back into an apostrophe.
CREATE TABLE Traduzioni (Lingua TEXT NOT NULL, sorgente TEXT NOT NULL, Traduzione TEXT NOT NULL);
CREATE INDEX Traduzioni_lookup ON Traduzioni (Lingua, sorgente);
BEGIN;
INSERT INTO Traduzioni VALUES ('En', 'Install', 'Install');
INSERT INTO Traduzioni VALUES ('En', 'Installazione%20di', 'Installation of');
INSERT INTO Traduzioni VALUES ('En', 'EULA', 'EULA');
INSERT INTO Traduzioni VALUES ('En', 'Privacy', 'Privacy');
INSERT INTO Traduzioni VALUES ('En', 'Lingua', 'Language');
INSERT INTO Traduzioni VALUES ('En', 'Scegli%20un%20prodotto', 'Choose a product');
INSERT INTO Traduzioni VALUES ('En', 'Rifiuto', 'I refuse');
INSERT INTO Traduzioni VALUES ('En', 'Accetto', 'I accept');
INSERT INTO Traduzioni VALUES ('En', 'Percorso%20di%20installazione', 'Installation path');
INSERT INTO Traduzioni VALUES ('En', 'Cambia', 'Change');
INSERT INTO Traduzioni VALUES ('En', 'X', 'X');
INSERT INTO Traduzioni VALUES ('En', 'Copia%20File%3A', 'Copy file:');
INSERT INTO Traduzioni VALUES ('En', 'Leggere%20ed%20accettare%20il%20contratto%20di%20licenza%20d%27uso%20%28EULA%29%20e%20l%27informativa%20sul%20trattamento%20dei%20dati%20personali%20%28Privacy%29%2C%20per%20procedere%20con%20l%27installazione.', 'Read and accept the license agreement (EULA) and the information on the processing of personal data (Privacy), to proceed with the installation.');
INSERT INTO Traduzioni VALUES ('It', 'Installation%20of', 'Installazione di');
INSERT INTO Traduzioni VALUES ('It', 'Language', 'Lingua');
INSERT INTO Traduzioni VALUES ('It', 'Choose%20a%20product', 'Scegli un prodotto');
INSERT INTO Traduzioni VALUES ('It', 'I%20refuse', 'Rifiuto');
INSERT INTO Traduzioni VALUES ('It', 'I%20accept', 'Accetto');
INSERT INTO Traduzioni VALUES ('It', 'Installation%20path', 'Percorso di installazione');
INSERT INTO Traduzioni VALUES ('It', 'Change', 'Cambia');
INSERT INTO Traduzioni VALUES ('It', 'Copy%20file%3A', 'Copia File:');
INSERT INTO Traduzioni VALUES ('It', 'Read%20and%20accept%20the%20license%20agreement%20%28EULA%29%20and%20the%20information%20on%20the%20processing%20of%20personal%20data%20%28Privacy%29%2C%20to%20proceed%20with%20the%20installation.', 'Leggere ed accettare il contratto di licenza d&#39;uso (EULA) e l&#39;informativa sul trattamento dei dati personali (Privacy), per procedere con l&#39;installazione.');
COMMIT;
