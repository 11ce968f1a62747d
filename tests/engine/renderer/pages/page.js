console.log('external script ran before the inline one');
